#include "maze_loading.hpp"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <string>
#include <vector>

#include "byte_transpose.hpp"

namespace {

// Columns of level data held and put in place at a time.
constexpr std::size_t WINDOW = 64;

// Reads up to `size` bytes of level data into window, which grows from 64 KiB by doublings as
// the data comes: what a short stream costs follows what it yields, not the size it claims.
std::size_t readGrowing(const LevelDataReader& read, std::vector<std::uint8_t>& window,
                        std::size_t size) {
  std::size_t got = 0;
  for (std::size_t room = std::min<std::size_t>(size, 64 * 1024);;
       room = std::min(size, 2 * room)) {
    window.resize(room);
    got += read({window.data() + got, room - got});
    if (got < room || room == size) return got;
  }
}

Failure tooShort(std::size_t came, std::size_t needed) {
  return Failure{"the level data is too short: " + std::to_string(came) + " of " +
                 std::to_string(needed) + " bytes"};
}

}  // namespace

Result<Maze> LoadMazeStreamed(std::int64_t n, const LevelDataReader& read, std::int64_t allFlags) {
  const auto side = static_cast<std::size_t>(n);
  // The maze is made only once the first window has come in full.
  std::vector<std::uint8_t> window;
  const std::size_t first = std::min(WINDOW, side) * side;
  std::size_t bytes = readGrowing(read, window, first);
  if (bytes < first) return tooShort(bytes, 3 * side * side);
  Maze m = Maze::allocate(n, n);
  m.all_flags = allFlags;
  for (std::uint8_t* plane : {m.hor_plane.get(), m.cell_plane.get(), m.ver_plane.get()}) {
    for (std::size_t j0 = 0; j0 < side; j0 += WINDOW) {
      const std::size_t width = std::min(WINDOW, side - j0);
      const bool firstWindow = plane == m.hor_plane.get() && j0 == 0;
      if (!firstWindow) {
        const std::size_t got = read({window.data(), width * side});
        bytes += got;
        if (got < width * side) return tooShort(bytes, 3 * side * side);
      }
      // Level data stores each plane column by column; the maze keeps it row by row.
      transposeBytes(window.data(), side, plane + j0, side, width, side);
    }
  }
  return m;
}

Maze LoadMaze(std::int64_t rows, [[maybe_unused]] std::int64_t cols,
              std::span<const std::uint8_t> levelData, std::int64_t allFlags) {
  assert(rows == cols);
  assert(levelData.size() >= static_cast<std::size_t>(3 * rows * cols));
  auto copy = [&levelData](std::span<std::uint8_t> out) {
    std::memcpy(out.data(), levelData.data(), out.size());
    levelData = levelData.subspan(out.size());
    return out.size();
  };
  return std::move(*LoadMazeStreamed(rows, copy, allFlags));
}
