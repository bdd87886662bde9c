#include "level_file.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "bounded_inflate.hpp"
#include "byte_transpose.hpp"
#include "huge_pages.hpp"
#include "level_refusal.hpp"
#include "maze_loading.hpp"

namespace {

// Reads into buffer until it is full or the input ends. A read error ends the input like its
// end does, and is kept as the source's failure, so that a refusal can name it: the inflater that
// reads through a source asks only for bytes. A file that is not a regular one (a named pipe) is
// waited for before each read, together with the stop descriptor: once that is readable, the
// input ends and stopped() says so.
class FileSource {
 public:
  FileSource(int fd, bool waits, int stop, const std::string& name)
      : fd_(fd), waits_(waits), stop_(stop), name_(name) {}
  std::size_t operator()(std::span<std::uint8_t> buffer) {
    std::size_t got = 0;
    while (got < buffer.size() && !ended_) {
      if (waits_ && !awaitInput()) break;
      const ssize_t n = ::read(fd_, buffer.data() + got, buffer.size() - got);
      if (n > 0)
        got += static_cast<std::size_t>(n);
      else if (n < 0 && (errno == EINTR || errno == EAGAIN))
        continue;
      else {
        ended_ = true;
        if (n < 0) status_ = systemFailure("read " + name_);
      }
    }
    return got;
  }
  // Done while every read has succeeded; else the failure of the read that ended the input.
  const Result<Done>& status() const { return status_; }
  bool stopped() const { return stopped_; }
  // Whether more bytes can be read without waiting for a writer: a pipe's may never come.
  bool atHand() const { return !waits_; }

 private:
  // False once the stop has come.
  bool awaitInput() {
    std::array<pollfd, 2> wait{{{fd_, POLLIN, 0}, {stop_, POLLIN, 0}}};
    while (::poll(wait.data(), stop_ >= 0 ? 2 : 1, -1) < 0 && errno == EINTR) {
    }
    if (wait[1].revents == 0) return true;
    ended_ = stopped_ = true;
    return false;
  }

  int fd_;
  bool waits_;
  int stop_;
  const std::string& name_;
  bool ended_ = false;
  bool stopped_ = false;
  Result<Done> status_ = Done{};
};

class MemorySource {
 public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : rest_(bytes) {}
  std::size_t operator()(std::span<std::uint8_t> buffer) {
    const std::size_t n = std::min(buffer.size(), rest_.size());
    std::copy_n(rest_.begin(), n, buffer.begin());
    rest_ = rest_.subspan(n);
    return n;
  }
  Result<Done> status() const { return Done{}; }
  bool stopped() const { return false; }
  bool atHand() const { return true; }

 private:
  std::span<const std::uint8_t> rest_;
};

std::uint32_t littleEndian(const std::uint8_t* b) {
  return b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

// The header's fields from its LEVEL_HEADER_SIZE bytes, which stay zero beyond the end of the
// file.
LevelHeader headerOf(const std::uint8_t* bytes) {
  LevelHeader header;
  std::copy_n(bytes, header.b1.size(), header.b1.begin());
  std::copy_n(bytes + 16, header.bsTimestamp.size(), header.bsTimestamp.begin());
  header.cols = littleEndian(bytes + 20);
  header.rows = littleEndian(bytes + 24);
  header.flags = littleEndian(bytes + 28);
  return header;
}

// The header, or why it names no level the game can build. Only for a refusal of a text, and only
// from a file whose bytes are all there, does reading go on past the header, to tell a level's
// text form from other text.
template <typename Source>
Result<LevelHeader> readHeader(Source& source) {
  std::array<std::uint8_t, REFUSAL_LOOK_AHEAD> bytes{};
  const std::span<std::uint8_t> start(bytes);
  std::size_t got = source(start.first(LEVEL_HEADER_SIZE));
  const LevelHeader header = headerOf(bytes.data());
  if (checkHeader(header, start.first(got))) return header;
  if (got == LEVEL_HEADER_SIZE && looksLikeText(start.first(got)) && source.atHand())
    got += source(start.subspan(got));
  const Result<Done> checked = checkHeader(header, start.first(got));
  if (!checked) return checked.failure();
  return header;
}

// A step up from row 0 or left from column 0 must meet a wall, or it would leave the grid.
Result<Done> checkBorder(const Maze& m) {
  for (std::int64_t j = 0; j < m.cols; ++j)
    if (m.hor[0][j] != HOR_WALL)
      return Failure{"the top border is open above cell (0, " + std::to_string(j) + ")"};
  for (std::int64_t i = 0; i < m.rows; ++i)
    if (m.ver[i][0] != VER_WALL)
      return Failure{"the left border is open beside cell (" + std::to_string(i) + ", 0)"};
  return Done{};
}

template <typename Source>
Result<Level> readLevel(Source& source, const std::string& name) {
  const Result<LevelHeader> header = readHeader(source);
  // A read error, or a stop, is the real reason whatever check it then trips.
  auto refuse = [&](const std::string& why) {
    if (source.stopped()) return Failure{"read " + name + ": stopped before the level came"};
    if (!source.status()) return source.status().failure();
    return Failure{name + ": " + why};
  };
  if (!header) return refuse(header.why());

  const auto n = static_cast<std::int64_t>(header->rows);
  BoundedInflater level([&](std::span<std::uint8_t> b) { return source(b); });
  if (!level.opened()) return refuse(level.opened().why());
  Result<Maze> loaded = LoadMazeStreamed(
      n, [&](std::span<std::uint8_t> b) { return level.read(b); }, header->flags);
  if (!loaded) return refuse(loaded.why());

  if (const auto border = checkBorder(*loaded); !border) return refuse(border.why());
  return Level{*header, std::move(*loaded)};
}

}  // namespace

std::string loadLine(const LevelHeader& h) {
  return std::to_string(h.rows) + " " + std::to_string(h.cols) + " " + std::to_string(h.flags);
}

Result<Level> readLevelFile(const std::string& filename, int stop_fd) {
  const Result<OpenedLevelFile> file = openLevelFile(filename);
  if (!file) return Failure{file.why()};
  Result<Level> level = readLevelFrom(*file, filename, stop_fd);
  ::close(file->fd);
  return level;
}

Result<OpenedLevelFile> openLevelFile(const std::string& filename) {
  // Without waiting: a named pipe's open would wait for its writer where nothing can end the
  // wait. Opened at once, its reads wait for the writer's bytes instead, in a wait that watches
  // the stop too (a pipe without a writer so far reads as waiting, not as ended).
  const int fd = ::open(filename.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return systemFailure("open " + filename);
  struct stat file {};
  return OpenedLevelFile{fd, ::fstat(fd, &file) == 0 && S_ISREG(file.st_mode)};
}

Result<Level> readLevelFrom(const OpenedLevelFile& file, const std::string& name, int stop_fd) {
  FileSource source(file.fd, !file.whole, stop_fd, name);
  return readLevel(source, name);
}

Result<Level> readLevelBytes(std::span<const std::uint8_t> bytes, const std::string& name) {
  MemorySource source(bytes);
  return readLevel(source, name);
}

std::vector<std::uint8_t> levelDataOf(const Maze& m) {
  const auto rows = static_cast<std::size_t>(m.rows), cols = static_cast<std::size_t>(m.cols);
  std::vector<std::uint8_t> data;
  data.reserve(3 * rows * cols);
  preferHugePages(data.data(), 3 * rows * cols);
  data.resize(3 * rows * cols);
  std::uint8_t* section = data.data();
  // Each plane's row views cover it row after row, from the first view's bytes on.
  for (const std::vector<RowView>* plane : {&m.hor, &m.cell, &m.ver}) {
    transposeBytes((*plane)[0].data(), cols, section, rows, rows, cols);
    section += rows * cols;
  }
  return data;
}
