#include "level_fixtures.hpp"

#include <zlib.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "level_file.hpp"
#include "text_form.hpp"

Bytes levelFile(std::uint32_t rows, std::uint32_t cols, std::uint32_t flags, const Bytes& rest) {
  Bytes file(32, 0);
  for (int k = 0; k < 4; ++k) {
    file[20 + k] = static_cast<std::uint8_t>(cols >> (8 * k));
    file[24 + k] = static_cast<std::uint8_t>(rows >> (8 * k));
    file[28 + k] = static_cast<std::uint8_t>(flags >> (8 * k));
  }
  file.insert(file.end(), rest.begin(), rest.end());
  return file;
}

Maze corridorLevel(std::int64_t n) {
  Maze m = walledMaze(n, n);
  for (std::int64_t i = 0; i < n; ++i)
    for (std::int64_t j = 0; j < n; ++j) {
      m.cell[i][j] = SPACE;
      if (i > 0) m.hor[i][j] = 0;
      if (i == 0 && j > 0) m.ver[i][j] = 0;
    }
  return m;
}

namespace {

// Runs deflate over input with the given flush and appends all it writes to out.
void deflateInto(z_stream& s, const Bytes& input, int flush, Bytes& out) {
  s.next_in = const_cast<std::uint8_t*>(input.data());
  s.avail_in = static_cast<uInt>(input.size());
  std::uint8_t buffer[1 << 16];
  do {
    s.next_out = buffer;
    s.avail_out = sizeof buffer;
    if (deflate(&s, flush) == Z_STREAM_ERROR) throw std::runtime_error("deflate failed");
    out.insert(out.end(), buffer, buffer + (sizeof buffer - s.avail_out));
  } while (s.avail_out == 0);
}

}  // namespace

Bytes streamWithZeros(const Bytes& data, std::uint64_t zeros) {
  z_stream s{};
  deflateInit(&s, 9);
  Bytes out;
  // A full flush makes each block independent of what came before, so one compressed block of
  // a mebibyte of zeros can stand any number of times in a row.
  deflateInto(s, data, Z_FULL_FLUSH, out);
  const Bytes mebibyte(1 << 20, 0);
  Bytes block;
  deflateInto(s, mebibyte, Z_FULL_FLUSH, block);
  for (std::uint64_t k = 0; k < zeros >> 20; ++k) out.insert(out.end(), block.begin(), block.end());
  deflateInto(s, Bytes(zeros & ((1 << 20) - 1), 0), Z_FINISH, out);
  deflateEnd(&s);
  return out;
}

std::string planes(const Maze& m) {
  const Bytes data = levelDataOf(m);
  return std::string(data.begin(), data.end());
}

void writeFile(const std::string& path, const Bytes& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

Maze levelFromText(const std::string& text) {
  std::istringstream in(text);
  Result<Maze> parsed = parseLevelText(in, "t.txt");
  if (!parsed) throw std::runtime_error(parsed.why());
  return std::move(*parsed);
}

void ScratchDirTest::SetUp() {
  char name[] = "/tmp/trapwalk-test-XXXXXX";
  dir_ = mkdtemp(name);
}

void ScratchDirTest::TearDown() {
  std::filesystem::remove_all(dir_);
}
