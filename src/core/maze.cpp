#include "maze.hpp"

#include <cstring>

#include "huge_pages.hpp"

Maze Maze::allocate(std::int64_t rows, std::int64_t cols) {
  const auto size = static_cast<std::size_t>(rows * cols);
  Maze m;
  // Left uninitialised on purpose: both constructors overwrite every byte.
  m.cell_plane.reset(new std::uint8_t[size]);
  m.hor_plane.reset(new std::uint8_t[size]);
  m.ver_plane.reset(new std::uint8_t[size]);
  for (std::uint8_t* plane : {m.cell_plane.get(), m.hor_plane.get(), m.ver_plane.get()})
    preferHugePages(plane, size);
  const auto width = static_cast<std::size_t>(cols);
  m.cell.reserve(static_cast<std::size_t>(rows));
  m.hor.reserve(static_cast<std::size_t>(rows));
  m.ver.reserve(static_cast<std::size_t>(rows));
  for (std::int64_t i = 0; i < rows; ++i) {
    const auto offset = static_cast<std::size_t>(i) * width;
    m.cell.emplace_back(m.cell_plane.get() + offset, width);
    m.hor.emplace_back(m.hor_plane.get() + offset, width);
    m.ver.emplace_back(m.ver_plane.get() + offset, width);
  }
  m.rows = rows;
  m.cols = cols;
  return m;
}

Maze walledMaze(std::int64_t rows, std::int64_t cols) {
  Maze m = Maze::allocate(rows, cols);
  const auto size = static_cast<std::size_t>(rows * cols);
  std::memset(m.cell_plane.get(), 0, size);
  std::memset(m.hor_plane.get(), HOR_WALL, size);
  std::memset(m.ver_plane.get(), VER_WALL, size);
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
