#include "maze.hpp"

#include <algorithm>
#include <cassert>
#include <cstring>

std::optional<Maze> d;

Maze Maze::allocate(std::int64_t rows, std::int64_t cols) {
  const auto size = static_cast<std::size_t>(rows * cols);
  Maze m;
  // Left uninitialised on purpose: both constructors overwrite every byte.
  m.c.reset(new std::uint8_t[size]);
  m.h.reset(new std::uint8_t[size]);
  m.v.reset(new std::uint8_t[size]);
  const auto width = static_cast<std::size_t>(cols);
  m.cell.reserve(static_cast<std::size_t>(rows));
  m.hor.reserve(static_cast<std::size_t>(rows));
  m.ver.reserve(static_cast<std::size_t>(rows));
  for (std::int64_t i = 0; i < rows; ++i) {
    const auto offset = static_cast<std::size_t>(i) * width;
    m.cell.emplace_back(m.c.get() + offset, width);
    m.hor.emplace_back(m.h.get() + offset, width);
    m.ver.emplace_back(m.v.get() + offset, width);
  }
  m.rows = rows;
  m.cols = cols;
  return m;
}

Maze DrawMaze(std::int64_t rows, std::int64_t cols) {
  Maze m = Maze::allocate(rows, cols);
  const auto size = static_cast<std::size_t>(rows * cols);
  std::memset(m.c.get(), 0, size);
  std::memset(m.h.get(), HOR_WALL, size);
  std::memset(m.v.get(), VER_WALL, size);
  return m;
}

namespace {

// Level data stores each plane column by column; the maze keeps it row by row. Tiles keep both
// the reads and the writes within a few cache lines.
void transposeInto(const std::uint8_t* columns, std::uint8_t* rowsOut, std::size_t n) {
  constexpr std::size_t TILE = 64;
  for (std::size_t j0 = 0; j0 < n; j0 += TILE) {
    const std::size_t j1 = std::min(n, j0 + TILE);
    for (std::size_t i0 = 0; i0 < n; i0 += TILE) {
      const std::size_t i1 = std::min(n, i0 + TILE);
      for (std::size_t j = j0; j < j1; ++j) {
        const std::uint8_t* column = columns + j * n;
        for (std::size_t i = i0; i < i1; ++i) rowsOut[i * n + j] = column[i];
      }
    }
  }
}

}  // namespace

Maze LoadMaze(std::int64_t rows, std::int64_t cols, std::span<const std::uint8_t> levelData,
              std::int64_t allFlags) {
  assert(rows == cols);
  const auto n = static_cast<std::size_t>(rows);
  const std::size_t plane = n * n;
  assert(levelData.size() >= 3 * plane);
  Maze m = Maze::allocate(rows, cols);
  transposeInto(levelData.data(), m.h.get(), n);
  transposeInto(levelData.data() + plane, m.c.get(), n);
  transposeInto(levelData.data() + 2 * plane, m.v.get(), n);
  m.all_flags = allFlags;
  return m;
}

int Maze::closedSides(std::int64_t i, std::int64_t j) const {
  return int{closedTop(i, j)} + int{closedBottom(i, j)} + int{closedLeft(i, j)} +
         int{closedRight(i, j)};
}

std::int64_t Maze::calcExits(std::int64_t i, std::int64_t j) const {
  std::int64_t ext = 10;
  if (closedTop(i, j)) ext = 8;
  if (closedBottom(i, j)) ext -= 4;
  if (closedLeft(i, j)) ext -= 1;
  if (closedRight(i, j)) ext -= 3;
  return ext;
}

std::size_t Maze::drawingSize() const {
  return static_cast<std::size_t>(2 * rows + 1) * static_cast<std::size_t>(4 * cols + 2);
}

std::string Maze::String() const {
  std::string out;
  drawInto(out);
  return out;
}

namespace {

char* put4(char* at, const char* piece) {
  std::memcpy(at, piece, 4);
  return at + 4;
}

char* put2(char* at, const char* piece) {
  std::memcpy(at, piece, 2);
  return at + 2;
}

}  // namespace

void Maze::drawInto(std::string& out) const {
  out.resize(drawingSize());
  char* at = out.data();
  for (std::size_t r = 0; r < hor.size(); ++r) {
    const RowView walls = hor[r];
    for (std::size_t c = 0; c < walls.size(); ++c)
      at = put4(at, r == 0 || walls[c] == HOR_WALL ? "+---" : "+   ");
    at = put2(at, "+\n");
    const RowView sides = ver[r];
    const RowView codes = cell[r];
    for (std::size_t c = 0; c < sides.size(); ++c) {
      at = put4(at, c == 0 || sides[c] == VER_WALL ? "|   " : "    ");
      if (codes[c] == PLAYER) at[-2] = 'Y';
    }
    at = put2(at, "|\n");
  }
  for (std::size_t c = 0; c < hor[0].size(); ++c) at = put4(at, "+---");
  at = put2(at, "+\n");
  assert(at == out.data() + out.size());
}
