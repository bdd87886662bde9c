#include "carving.hpp"

#include <array>
#include <vector>

#include "diag_log.hpp"
#include "flag_token.hpp"
#include "random_source.hpp"

namespace {

// What the walk remembers of a cell it has entered and not yet finished: the drawn order of the
// four directions (two bits each), how many of them it has tried, and the direction it was
// entered by, so that it can step back to its parent. One uint16 per cell instead of a stack of
// frames keeps a 4096 x 4096 walk, whose path may be millions of cells deep, to 2 bytes a cell.
struct WalkState {
  std::uint16_t bits = 0;

  static WalkState entered(const std::array<std::uint8_t, 4>& order, int from, bool root) {
    std::uint16_t b = 0;
    for (int k = 0; k < 4; ++k) b |= static_cast<std::uint16_t>(order[k] << (2 * k));
    b |= static_cast<std::uint16_t>(from << 11);
    if (root) b |= 1u << 13;
    return {b};
  }
  int tried() const { return (bits >> 8) & 7; }
  int nextDirection() {
    const int k = tried();
    bits = static_cast<std::uint16_t>((bits & ~(7u << 8)) | ((k + 1) << 8));
    return (bits >> (2 * k)) & 3;
  }
  int from() const { return (bits >> 11) & 3; }
  bool root() const { return (bits >> 13) & 1; }
};

constexpr std::array<std::int64_t, 4> ROW_STEP = {-1, 1, 0, 0};
constexpr std::array<std::int64_t, 4> COL_STEP = {0, 0, 1, -1};

std::array<std::uint8_t, 4> drawOrder() {
  std::array<std::uint8_t, 4> order = {up, down, right, left};
  randomSource().shuffle(order);
  return order;
}

}  // namespace

void Maze::generator() {
  const std::int64_t grid_rows = static_cast<std::int64_t>(cell.size());
  const std::int64_t grid_cols = static_cast<std::int64_t>(cell[0].size());
  const auto row = static_cast<std::int64_t>(randomSource().below(grid_rows));
  const auto col = static_cast<std::int64_t>(randomSource().below(grid_cols));
  recursion(row, col);
  placeMines();
}

// The nested carving step, run on an explicit walk: a cell's directions are tried one at a time,
// and a neighbour opened by one direction is finished before the next direction is tried, so the
// draws and the direction tests come in the same order as in the nested form.
void Maze::recursion(std::int64_t row, std::int64_t col) {
  const std::int64_t grid_rows = static_cast<std::int64_t>(cell.size());
  const std::int64_t grid_cols = static_cast<std::int64_t>(cell[0].size());
  std::vector<WalkState> walk(static_cast<std::size_t>(grid_rows * grid_cols));
  auto at = [&](std::int64_t r, std::int64_t c) -> WalkState& { return walk[r * grid_cols + c]; };

  cell[row][col] = SPACE;
  at(row, col) = WalkState::entered(drawOrder(), 0, true);
  for (;;) {
    WalkState& state = at(row, col);
    if (state.tried() == 4) {
      if (state.root()) return;
      const int back = state.from();
      row -= ROW_STEP[back];
      col -= COL_STEP[back];
      continue;
    }
    const int wall = state.nextDirection();
    const std::int64_t r = row + ROW_STEP[wall];
    const std::int64_t c = col + COL_STEP[wall];
    if (r < 0 || r >= grid_rows || c < 0 || c >= grid_cols || cell[r][c] != 0) continue;
    switch (wall) {
      case up:
        hor[row][col] = 0;
        break;
      case down:
        hor[r][c] = 0;
        break;
      case right:
        ver[r][c] = 0;
        break;
      case left:
        ver[row][col] = 0;
        break;
    }
    row = r;
    col = c;
    cell[row][col] = SPACE;
    at(row, col) = WalkState::entered(drawOrder(), wall, false);
  }
}

Placement Maze::placeMines() {
  Placement placed;
  for (std::int64_t i = 0; i < static_cast<std::int64_t>(cell.size()); ++i) {
    for (std::int64_t j = 0; j < static_cast<std::int64_t>(cell[i].size()); ++j) {
      if ((i == 0 && j == 0) || closedSides(i, j) != 3) continue;
      if (randomSource().below(2) == 1) {
        cell[i][j] = BOMB;
        ++placed.bombs;
      } else {
        cell[i][j] = FLAG;
        ++all_flags;
        ++placed.flags;
        foldToken(placed.accumulator, *this, i, j);
      }
    }
  }
  const std::string test;
  logRecord(test + "\n" + toHex(placed.accumulator) + "\nMines:" + std::to_string(placed.bombs) +
            " Flags:" + std::to_string(all_flags));
  return placed;
}

Maze randomMaze(std::int64_t size, std::int64_t seed) {
  randomSource().seed(seed);
  Maze m = DrawMaze(size, size);
  m.generator();
  return m;
}
