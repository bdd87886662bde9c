// A level file that is slow to come, such as a named pipe whose writer takes its time: read as it
// comes, and given up at once when the stop descriptor says the game must end.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "level_file.hpp"
#include "level_fixtures.hpp"
#include "level_writer.hpp"

namespace {

using namespace std::chrono_literals;

class NamedPipeLevelTest : public ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    fifo_ = dir_ + "/level.lvl";
    ASSERT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
    ASSERT_EQ(::pipe(stop_), 0);
  }
  void TearDown() override {
    ::close(stop_[0]);
    ::close(stop_[1]);
    ScratchDirTest::TearDown();
  }
  // The stop, after `delay`, from another thread, as a signal handler would write it.
  std::thread stopAfter(std::chrono::milliseconds delay) {
    return std::thread([this, delay] {
      std::this_thread::sleep_for(delay);
      EXPECT_EQ(::write(stop_[1], "s", 1), 1);
    });
  }

  std::string fifo_;
  int stop_[2] = {-1, -1};
};

TEST_F(NamedPipeLevelTest, ALevelWrittenInPiecesIsReadAsItComes) {
  const Bytes file = encodeLevel(corridorLevel(5), 0);
  std::thread writer([&] {
    std::this_thread::sleep_for(50ms);
    const int fd = ::open(fifo_.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    for (std::size_t at = 0; at < file.size(); at += 7) {
      const std::size_t n = std::min<std::size_t>(7, file.size() - at);
      EXPECT_EQ(::write(fd, file.data() + at, n), static_cast<ssize_t>(n));
      std::this_thread::sleep_for(1ms);
    }
    ::close(fd);
  });
  const Result<Level> level = readLevelFile(fifo_, stop_[0]);
  writer.join();
  ASSERT_TRUE(level) << level.why();
  EXPECT_EQ(planes(level->maze), planes(corridorLevel(5)));
}

// No writer at all, and a writer that stops halfway: the stop ends the wait either way.
TEST_F(NamedPipeLevelTest, AStopEndsTheWaitForTheWriterAndForItsBytes) {
  for (const bool half_written : {false, true}) {
    int writer = -1;
    if (half_written) {
      // Opened for reading and writing, the pipe's open waits for nobody.
      writer = ::open(fifo_.c_str(), O_RDWR);
      const Bytes file = encodeLevel(corridorLevel(5), 0);
      ASSERT_EQ(::write(writer, file.data(), file.size() / 2),
                static_cast<ssize_t>(file.size() / 2));
    }
    std::thread stop = stopAfter(100ms);
    const Result<Level> level = readLevelFile(fifo_, stop_[0]);
    stop.join();
    EXPECT_FALSE(level) << half_written;
    EXPECT_EQ(level.why(), "read " + fifo_ + ": stopped before the level came") << half_written;
    char taken;
    ASSERT_EQ(::read(stop_[0], &taken, 1), 1);
    if (writer >= 0) ::close(writer);
  }
}

}  // namespace
