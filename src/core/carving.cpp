#include "carving.hpp"

#include <array>
#include <memory>

#include "direction.hpp"
#include "flag_token.hpp"
#include "huge_pages.hpp"
#include "random_source.hpp"

namespace {

// What the walk remembers of a cell it has entered and not yet finished: the drawn order of the
// four directions (two bits each), how many of them it has tried, and the direction it was
// entered by, so that it can step back to its parent. One uint16 per cell instead of a stack of
// frames keeps a 4096 x 4096 walk, whose path may be millions of cells deep, to 2 bytes a cell.
struct WalkState {
  // Left uninitialised: a cell's state is written when the walk enters it, before any read.
  std::uint16_t bits;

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

Direction direction(int code) {
  return static_cast<Direction>(code);
}

std::array<std::uint8_t, 4> drawOrder(RandomSource& random) {
  std::array<std::uint8_t, 4> order;
  for (std::size_t k = 0; k < order.size(); ++k)
    order[k] = static_cast<std::uint8_t>(DIRECTIONS[k]);
  random.shuffle(order);
  return order;
}

// Opens the wall between (row, col) and its neighbour (r, c) in direction d.
void openWall(Maze& m, Direction d, std::int64_t row, std::int64_t col, std::int64_t r,
              std::int64_t c) {
  switch (d) {
    case Direction::up:
      m.hor[row][col] = 0;
      break;
    case Direction::down:
      m.hor[r][c] = 0;
      break;
    case Direction::right:
      m.ver[r][c] = 0;
      break;
    case Direction::left:
      m.ver[row][col] = 0;
      break;
  }
}

// Where the carving walk starts: a cell drawn at random.
void carveRandomPassages(Maze& m, RandomSource& random) {
  const auto row = static_cast<std::int64_t>(random.below(static_cast<std::uint64_t>(m.rows)));
  const auto col = static_cast<std::int64_t>(random.below(static_cast<std::uint64_t>(m.cols)));
  carveFrom(m, random, row, col);
}

}  // namespace

// The nested carving step, run on an explicit walk: a cell's directions are tried one at a time,
// and a neighbour opened by one direction is finished before the next direction is tried, so the
// draws and the direction tests come in the same order as in the nested form.
void carveFrom(Maze& m, RandomSource& random, std::int64_t row, std::int64_t col) {
  const std::int64_t grid_rows = m.rows;
  const std::int64_t grid_cols = m.cols;
  const auto cells = static_cast<std::size_t>(grid_rows * grid_cols);
  const auto walk = std::make_unique_for_overwrite<WalkState[]>(cells);
  preferHugePages(walk.get(), cells * sizeof(WalkState));
  auto at = [&](std::int64_t r, std::int64_t c) -> WalkState& { return walk[r * grid_cols + c]; };

  m.cell[row][col] = SPACE;
  at(row, col) = WalkState::entered(drawOrder(random), 0, true);
  for (;;) {
    WalkState& state = at(row, col);
    if (state.tried() == 4) {
      if (state.root()) return;
      const int back = state.from();
      row -= rowStep(direction(back));
      col -= colStep(direction(back));
      continue;
    }
    const int wall = state.nextDirection();
    const std::int64_t r = row + rowStep(direction(wall));
    const std::int64_t c = col + colStep(direction(wall));
    if (r < 0 || r >= grid_rows || c < 0 || c >= grid_cols || m.cell[r][c] != 0) continue;
    openWall(m, direction(wall), row, col, r, c);
    row = r;
    col = c;
    m.cell[row][col] = SPACE;
    at(row, col) = WalkState::entered(drawOrder(random), wall, false);
  }
}

Placement placeMines(Maze& m, RandomSource& random) {
  Placement placed;
  for (std::int64_t i = 0; i < m.rows; ++i) {
    for (std::int64_t j = 0; j < m.cols; ++j) {
      if ((i == 0 && j == 0) || m.closedSides(i, j) != 3) continue;
      if (random.below(2) == 1) {
        m.cell[i][j] = BOMB;
        ++placed.bombs;
      } else {
        m.cell[i][j] = FLAG;
        ++m.all_flags;
        ++placed.flags;
      }
    }
  }
  placed.accumulator = foldAllFlags(m);
  return placed;
}

std::string placementRecord(const Placement& placed) {
  return "\n" + toHex(placed.accumulator) + "\nMines:" + std::to_string(placed.bombs) +
         " Flags:" + std::to_string(placed.flags);
}

RandomLevel randomMaze(std::int64_t size, std::int64_t seed) {
  RandomSource random(seed);
  Maze m = walledMaze(size, size);
  carveRandomPassages(m, random);
  Placement placed = placeMines(m, random);
  return {std::move(m), placed};
}
