// Any bytes as a level file: a playable maze, or one line that says why not. Never a crash, a
// leak or a read out of bounds; and memory follows the data the stream really yields, not what
// the header claims (the fuzz runs set a malloc limit far below what a header can claim).
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fuzz_check.hpp"
#include "level_file.hpp"

namespace {

std::uint32_t littleEndian(const std::uint8_t* at) {
  return at[0] | at[1] << 8 | at[2] << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

// The first `size` bytes the zlib stream yields, inflated by zlib alone, without the reader.
std::vector<std::uint8_t> inflatedStart(std::span<const std::uint8_t> stream, std::size_t size) {
  std::vector<std::uint8_t> out(size);
  z_stream z{};
  check(inflateInit(&z) == Z_OK, "zlib starts");
  z.next_in = const_cast<std::uint8_t*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(size);
  while (z.avail_out > 0 && inflate(&z, Z_SYNC_FLUSH) == Z_OK) {
  }
  out.resize(size - z.avail_out);
  inflateEnd(&z);
  return out;
}

void checkRefusal(const Result<Level>& load) {
  check(!load.why().empty(), "a refusal says why");
  check(load.why().find('\n') == std::string::npos, "a refusal is one line");
  check(load.why().starts_with("fuzz.lvl: "), "a refusal names the file");
}

void checkMaze(const Result<Level>& load, std::span<const std::uint8_t> file) {
  const Maze& m = load->maze;
  check(load.why().empty(), "a loaded level has no refusal");
  check(m.rows == m.cols && m.rows >= 1 && m.rows <= MAX_LEVEL_SIDE, "a square within bounds");
  check(file.size() >= LEVEL_HEADER_SIZE, "a level needs its whole header");
  check(littleEndian(&file[20]) == m.cols && littleEndian(&file[24]) == m.rows,
        "columns come before rows in the header");
  check(m.all_flags == littleEndian(&file[28]), "the flag count is taken as it stands");
  check(m.position_i == 0 && m.position_j == 0 && m.flags == 0 && m.flag == Flag{}, "a new game");
  for (std::int64_t k = 0; k < m.rows; ++k)
    check(m.hor[0][k] == HOR_WALL && m.ver[k][0] == VER_WALL, "top and left borders closed");
  const std::vector<std::uint8_t> data = levelDataOf(m);
  check(inflatedStart(file.subspan(LEVEL_HEADER_SIZE), data.size()) == data,
        "the planes are the first 3n² bytes the stream yields");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  const Result<Level> load = readLevelBytes(file, "fuzz.lvl");
  if (load)
    checkMaze(load, file);
  else
    checkRefusal(load);
  return 0;
}
