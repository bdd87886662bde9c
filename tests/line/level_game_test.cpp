// Level files played through the real program, and level files it must refuse.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "bounded_inflate.hpp"
#include "child_process.hpp"
#include "level_file.hpp"
#include "level_fixtures.hpp"
#include "screen_texts.hpp"

namespace {

const std::string START = BANNER + MENU;

class LevelGameTest : public ScratchDirTest {
 protected:
  void put(const std::string& file, const Bytes& bytes) { writeFile(dir_ + "/" + file, bytes); }
  RunResult run(const std::string& input) { return runWith(input, dir_); }
};

// The 3 x 3 corridor: row 0 open left to right, every column open downwards.
std::string corridorDrawing(int i, int j) {
  std::string cells[3] = {"|           |\n", "|   |   |   |\n", "|   |   |   |\n"};
  cells[i][4 * j + 2] = 'Y';
  return "+---+---+---+\n" + cells[0] + "+   +   +   +\n" + cells[1] + "+   +   +   +\n" +
         cells[2] + "+---+---+---+\n";
}

std::string turn(const std::string& said, int i, int j, int flags) {
  return said + "\n" + corridorDrawing(i, j) + "\nCurrent flags count: " + std::to_string(flags) +
         "/1\n" + STEP_PROMPT_TEXT;
}

TEST_F(LevelGameTest, DemoLevelPlaysToItsFakeFlag) {
  Maze level = corridorLevel(3);
  level.cell[2][2] = FLAG;
  level.cell[2][0] = BOMB;
  put("level1.lvl", encodeLevel(level, 1));
  const RunResult r = run("y\n3\nd\nw\r\n d \ns\ns\n");
  const std::string expected =
      START + "3 3 1\n" + corridorDrawing(0, 0) + "\nCurrent flags count: 0/1\n" +
      STEP_PROMPT_TEXT + turn("You went d. ", 0, 1, 0) +
      turn("Sorry, can't move upper. ", 0, 1, 0) + turn("You went d. ", 0, 2, 0) +
      turn("You went s. ", 1, 2, 0) +
      "The Game is over: Flag!  You have successfully collected all the flags. Your fake flag is "
      "fakeflag{81712724a079a44d1cc3d23b9ba8af4f}\n";  // MD5 of the token "2,2,2"
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST_F(LevelGameTest, BombEndsTheFlagLevelWithoutADrawing) {
  Maze level = corridorLevel(3);
  level.cell[1][0] = BOMB;
  put("level2.lvl", encodeLevel(level, 0));
  const RunResult r = run("y\n4\ns\nd\n");
  EXPECT_EQ(r.out, START + "3 3 0\n" + corridorDrawing(0, 0) + "\nCurrent flags count: 0/0\n" +
                       STEP_PROMPT_TEXT + "The Game is over: boom . You have found a bomb\n");
  EXPECT_EQ(r.status, 0);
}

TEST_F(LevelGameTest, RefusedFilesStopBeforeTheLoadLine) {
  const Bytes stream = deflateStream(levelDataOf(corridorLevel(3)));
  Bytes cut = deflateStream(levelDataOf(corridorLevel(3)), 0);  // stored: bytes pass as they are
  cut.resize(2 + 5 + 10);  // stream and block headers, 10 bytes
  Maze open_top = corridorLevel(3);
  open_top.hor[0][1] = 0;
  Maze open_left = corridorLevel(3);
  open_left.ver[1][0] = ' ';
  struct Case {
    Bytes file;
    std::string error;
  };
  const Case cases[] = {
      {{}, "level2.lvl: the level has no cells (side 0)\n"},
      {levelFile(3, 3, 0, cut), "level2.lvl: the level data is too short: 10 of 27 bytes\n"},
      {levelFile(3, 3, 0, deflateStream(levelDataOf(open_top))),
       "level2.lvl: the top border is open above cell (0, 1)\n"},
      {levelFile(3, 3, 0, deflateStream(levelDataOf(open_left))),
       "level2.lvl: the left border is open beside cell (1, 0)\n"},
      {levelFile(3, 4, 0, stream), "level2.lvl: the level is not square: 3 rows, 4 columns\n"},
      {levelFile(4294967295u, 4294967295u, 0, stream),
       "level2.lvl: side 4294967295 is larger than 4096\n"},
      {levelFile(4096, 4096, 0, stream),
       "level2.lvl: the level data is too short: 27 of 50331648 bytes\n"},
      {levelFile(3, 3, 0, {'x', 'y', 'z'}),
       "level2.lvl: the data after the header is not a zlib stream\n"},
  };
  for (const Case& c : cases) {
    put("level2.lvl", c.file);
    const RunResult r = run("y\n4\n");
    EXPECT_EQ(r.out, START);
    EXPECT_EQ(r.err, c.error);
    EXPECT_EQ(r.status, 2);
    EXPECT_LT(r.max_rss_kb, 32 * 1024) << c.error;
    EXPECT_LT(r.cpu_seconds, 5.0) << c.error;  // milliseconds are enough; this only catches a spin
  }
}

TEST_F(LevelGameTest, AFolderIsRefusedWithItsOwnReason) {
  ASSERT_EQ(mkdir((dir_ + "/level2.lvl").c_str(), 0700), 0);
  const RunResult r = run("y\n4\n");
  EXPECT_EQ(r.out, START);
  EXPECT_EQ(r.err, "read level2.lvl: Is a directory\n");
  EXPECT_EQ(r.status, 2);
}

TEST_F(LevelGameTest, ANamedPipeIsReadOnceItsWriterComes) {
  const std::string path = dir_ + "/level1.lvl";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  Maze level = corridorLevel(3);
  level.cell[0][1] = FLAG;
  const Bytes file = encodeLevel(level, 1);
  // The writer comes late, as a program that makes the level on the fly would: opening the pipe
  // waits for it instead of reading an empty file.
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    writeFile(path, file);
  });
  const RunResult r = run("y\n3\nd\n");
  writer.join();
  EXPECT_EQ(r.out.substr(START.size(), 6), "3 3 1\n");
  EXPECT_NE(r.out.find("Your fake flag is fakeflag{"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST_F(LevelGameTest, TheLargestLevelOneByteShortCostsNoMoreThanItsData) {
  releaseFreedMemoryInChildren();
  const std::uint64_t level = 3ull * 4096 * 4096;
  put("level2.lvl", levelFile(4096, 4096, 0, streamWithZeros({}, level - 1)));
  const RunResult r = run("y\n4\n");
  EXPECT_EQ(r.out, START);
  EXPECT_EQ(r.err, "level2.lvl: the level data is too short: 50331647 of 50331648 bytes\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_LT(r.max_rss_kb * 1024, 2 * level + 32 * 1024 * 1024);
  EXPECT_LT(r.cpu_seconds, 10.0);
}

TEST_F(LevelGameTest, DecompressionBombCostsOnlyTheLevel) {
  put("level1.lvl", levelFile(5, 5, 0, streamWithZeros(levelDataOf(corridorLevel(5)), 4ull << 30)));
  const RunResult r = run("y\n3\n");
  EXPECT_EQ(r.out.substr(START.size(), 6), "5 5 0\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_LT(r.max_rss_kb, 32 * 1024);
}

}  // namespace
