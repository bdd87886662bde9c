#include "carving.hpp"

#include <array>

#include "direction.hpp"
#include "flag_token.hpp"
#include "random_source.hpp"

namespace {

constexpr int UP = static_cast<int>(Direction::up);
constexpr int DOWN = static_cast<int>(Direction::down);
constexpr int RIGHT = static_cast<int>(Direction::right);
constexpr int LEFT = static_cast<int>(Direction::left);

// The opposite of a direction's number: up and down, right and left differ in the lowest bit.
constexpr int opposite(int d) {
  return d ^ 1;
}
static_assert(opposite(UP) == DOWN && opposite(RIGHT) == LEFT);

// While the walk is in a cell other than its start, the cell's own byte of the cell plane holds
// where the walk stands there, so that the walk needs no memory beside the maze and touches no
// other line of memory than the neighbour tests already do: bits 0 and 1 the direction of the
// step that entered the cell (its parent lies the opposite way), then three slots of two bits,
// the directions still to try, next one first. The way back to the parent is never among them,
// since the parent is carved and would be passed over; each tried direction is shifted out and
// the way back shifted in behind, so the next slot holding it means every direction is tried.
// Such a byte is never 0: of three distinct directions at most one is 0, and the way back is 1
// when the step in was up (0). So to a neighbour's test, a cell the walk is in reads as carved,
// as SPACE does once the walk has left it for good.
using CellWalk = std::uint8_t;

constexpr CellWalk entered(int from, const std::array<std::uint8_t, 4>& order) {
  int walk = from;
  int shift = 2;
  for (const std::uint8_t d : order) {
    if (d == opposite(from)) continue;
    walk |= d << shift;
    shift += 2;
  }
  return static_cast<CellWalk>(walk);
}

// For each direction of entry and each of the 24 orders, the byte of a cell entered that way.
constexpr std::array<std::array<CellWalk, 24>, 4> ENTERED = [] {
  std::array<std::array<CellWalk, 24>, 4> table{};
  for (int from = 0; from < 4; ++from)
    for (std::size_t k = 0; k < 24; ++k) table[from][k] = entered(from, ORDERS_OF_FOUR[k]);
  return table;
}();

constexpr int enteredBy(CellWalk walk) {
  return walk & 3;
}
constexpr int nextToTry(CellWalk walk) {
  return (walk >> 2) & 3;
}
constexpr bool allTried(CellWalk walk) {
  return nextToTry(walk) == opposite(enteredBy(walk));
}
constexpr CellWalk tried(CellWalk walk) {
  return static_cast<CellWalk>((walk & 3) | ((walk >> 2) & 0x3C) |
                               (opposite(enteredBy(walk)) << 6));
}
static_assert(allTried(tried(tried(tried(ENTERED[UP][0])))));
static_assert(!allTried(tried(tried(ENTERED[LEFT][23]))));

// The grid as flat planes with the steps between neighbours, for the walk's inner loop. The row
// views cover their planes row after row, so a cell is one index into each.
class Grid {
 public:
  explicit Grid(Maze& m)
      : cells_(m.cell[0].data()),
        walls_{m.hor[0].data(), m.hor[0].data(), m.ver[0].data(), m.ver[0].data()},
        size_(static_cast<std::uint64_t>(m.rows * m.cols)),
        cols_(static_cast<std::uint64_t>(m.cols)),
        index_step_{-m.cols, m.cols, 1, -1} {}

  std::uint8_t& cell(std::int64_t k) { return cells_[k]; }

  // The neighbour of cell k (in column col) in direction d, when it lies inside the grid and is
  // uncarved: its index, else -1. One unsigned comparison stands for both ends of a line.
  std::int64_t uncarvedNeighbour(std::int64_t k, std::int64_t col, int d) const {
    const std::int64_t next = k + index_step_[d];
    if (static_cast<std::uint64_t>(next) >= size_) return -1;
    if (static_cast<std::uint64_t>(col + COL_STEP[d]) >= cols_) return -1;
    return cells_[next] == 0 ? next : -1;
  }

  // Opens the wall between k and its neighbour `next` in direction d: the wall above or left of
  // k for a step up or left, else the one above or left of the neighbour.
  void open(std::int64_t k, std::int64_t next, int d) {
    walls_[d][d == UP || d == LEFT ? k : next] = 0;
  }

  std::int64_t indexStep(int d) const { return index_step_[d]; }
  static constexpr std::array<std::int64_t, 4> COL_STEP = {0, 0, 1, -1};

 private:
  std::uint8_t* cells_;
  std::array<std::uint8_t*, 4> walls_;
  std::uint64_t size_, cols_;
  std::array<std::int64_t, 4> index_step_;
};

// The walk below the start: from `first`, entered from the start by step `from`, until every
// cell it opens into has been finished and the walk is back at `first`.
void walkBelow(Grid& grid, RandomSource& random, std::int64_t first, std::int64_t col, int from) {
  std::int64_t k = first;
  grid.cell(k) = ENTERED[from][random.below(24)];
  for (;;) {
    const CellWalk walk = grid.cell(k);
    if (allTried(walk)) {
      grid.cell(k) = SPACE;
      if (k == first) return;
      const int back = enteredBy(walk);
      k -= grid.indexStep(back);
      col -= Grid::COL_STEP[back];
      continue;
    }
    grid.cell(k) = tried(walk);
    const int d = nextToTry(walk);
    const std::int64_t next = grid.uncarvedNeighbour(k, col, d);
    if (next < 0) continue;
    grid.open(k, next, d);
    k = next;
    col += Grid::COL_STEP[d];
    grid.cell(k) = ENTERED[d][random.below(24)];
  }
}

// Where the carving walk starts: a cell drawn at random, its row first.
void carveRandomPassages(Maze& m, RandomSource& random) {
  const auto row = static_cast<std::int64_t>(random.below(static_cast<std::uint64_t>(m.rows)));
  const auto col = static_cast<std::int64_t>(random.below(static_cast<std::uint64_t>(m.cols)));
  carveFrom(m, random, row, col);
}

}  // namespace

// The nested carving step, run as a loop: a cell's directions are tried one at a time, and a
// neighbour opened by one direction is finished before the next direction is tried, so the draws
// and the direction tests come in the same order as in the nested form. The start cell tries
// all four directions, so its order stays here rather than in its byte.
void carveFrom(Maze& m, RandomSource& random, std::int64_t row, std::int64_t col) {
  Grid grid(m);
  const std::int64_t start = row * m.cols + col;
  grid.cell(start) = SPACE;
  const std::array<std::uint8_t, 4> order = random.orderOfFour();
  for (const int d : order) {
    const std::int64_t next = grid.uncarvedNeighbour(start, col, d);
    if (next < 0) continue;
    grid.open(start, next, d);
    walkBelow(grid, random, next, col + Grid::COL_STEP[d], d);
  }
}

namespace {

// Fills the dead ends of row i, given the wall bytes above it and below it (none for the last
// row) and those left of its cells. The sides are counted as bytes compared, summed, so that no
// branch hangs on walls a predictor cannot guess; only a dead end, one cell in ten, branches.
void placeInRow(Maze& m, RandomSource& random, Placement& placed, std::int64_t i) {
  const std::uint8_t* above = m.hor[i].data();
  const std::uint8_t* below = i + 1 < m.rows ? m.hor[i + 1].data() : nullptr;
  const std::uint8_t* left = m.ver[i].data();
  std::uint8_t* cells = m.cell[i].data();
  const std::int64_t last = m.cols - 1;
  for (std::int64_t j = i == 0 ? 1 : 0; j <= last; ++j) {
    const int closed = int{above[j] == HOR_WALL} + int{!below || below[j] == HOR_WALL} +
                       int{left[j] == VER_WALL} + int{j == last || left[j + 1] == VER_WALL};
    if (closed != 3) continue;
    if (random.below(2) == 1) {
      cells[j] = BOMB;
      ++placed.bombs;
    } else {
      cells[j] = FLAG;
      ++placed.flags;
    }
  }
}

}  // namespace

Placement placeMines(Maze& m, RandomSource& random) {
  Placement placed;
  for (std::int64_t i = 0; i < m.rows; ++i) placeInRow(m, random, placed, i);
  m.all_flags += placed.flags;
  return placed;
}

std::string placementRecord(const Maze& m, const Placement& placed) {
  return "\n" + toHex(foldAllFlags(m)) + "\nMines:" + std::to_string(placed.bombs) +
         " Flags:" + std::to_string(placed.flags);
}

RandomLevel randomMaze(std::int64_t size, std::int64_t seed) {
  RandomSource random(seed);
  Maze m = walledMaze(size, size);
  carveRandomPassages(m, random);
  Placement placed = placeMines(m, random);
  return {std::move(m), placed};
}
