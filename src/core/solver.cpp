#include "solver.hpp"

#include <bit>
#include <cassert>
#include <cstdint>
#include <optional>

#include "grid_steps.hpp"
#include "uncollected.hpp"

namespace {

Direction back(Direction d) {
  switch (d) {
    case Direction::up:
      return Direction::down;
    case Direction::down:
      return Direction::up;
    case Direction::left:
      return Direction::right;
    case Direction::right:
      return Direction::left;
  }
  return d;
}

constexpr std::size_t PIECE = 1 << 16;

// Where each step comes in TRY_ORDER, by its number.
constexpr std::array<std::size_t, 4> TRY_RANK = [] {
  std::array<std::size_t, 4> rank{};
  for (std::size_t k = 0; k < TRY_ORDER.size(); ++k)
    rank[static_cast<std::size_t>(TRY_ORDER[k])] = k;
  return rank;
}();

std::size_t tryRank(Direction step) {
  return TRY_RANK[static_cast<std::size_t>(step)];
}

// A cell of the search's front, its row and column in 16 bits each: the front is the search's
// only memory beside its byte a cell, and this keeps the division by the width out of its loop.
std::uint32_t packed(std::int64_t i, std::int64_t j) {
  return static_cast<std::uint32_t>(i << 16 | j);
}

// The search's front, a ring of packed cells that doubles when it fills: it holds what the
// front holds, at most twice over, where a list of every cell reached would hold four bytes a
// cell to the end.
class Front {
 public:
  bool empty() const { return head_ == tail_; }
  std::uint32_t pop() { return ring_[head_++ & mask()]; }
  void makeRoomForFour() {
    if (tail_ - head_ + 4 > ring_.size()) grow();
  }
  // Writes cell behind the last one, and keeps it there only when `keep`.
  void pushIf(std::uint32_t cell, bool keep) {
    ring_[tail_ & mask()] = cell;
    tail_ += keep;
  }

 private:
  std::size_t mask() const { return ring_.size() - 1; }
  void grow() {
    std::vector<std::uint32_t> bigger(2 * ring_.size());
    for (std::size_t k = head_; k != tail_; ++k) bigger[k - head_] = ring_[k & mask()];
    tail_ -= head_;
    head_ = 0;
    ring_.swap(bigger);
  }

  std::vector<std::uint32_t> ring_ = std::vector<std::uint32_t>(1024);
  std::size_t head_ = 0, tail_ = 0;
};

}  // namespace

Reach::Reach(const Maze& m)
    : cols_(m.cols), entered_(static_cast<std::size_t>(m.rows * m.cols), NONE) {
  assert(m.rows < (1 << 16) && m.cols < (1 << 16));
  // The row views cover the cell plane row after row.
  const std::uint8_t* codes = m.cell[0].data();
  constexpr std::size_t NO_FLAG = SIZE_MAX;
  std::size_t last_flag = NO_FLAG;
  entered_[0] = START;
  // Breadth first, so that each cell is entered by a shortest way. Each of the four steps is
  // taken without a branch: a step not allowed stays on the cell, which is entered already, and
  // a cell the step does not enter is written to the front and not kept.
  Front front;
  front.pushIf(packed(0, 0), true);
  while (!front.empty()) {
    const std::uint32_t at = front.pop();
    const std::int64_t i = at >> 16, j = at & 0xFFFF;
    const auto cell = static_cast<std::size_t>(i * cols_ + j);
    const unsigned open = openSides(m, i, j);
    front.makeRoomForFour();
    for (const Direction step : TRY_ORDER) {
      const bool allowed = (open >> static_cast<int>(step)) & 1;
      const std::size_t next = allowed ? stepFrom(cell, step, cols_) : cell;
      const bool enters = (entered_[next] == NONE) & (codes[next] != BOMB);
      entered_[next] = enters ? static_cast<std::uint8_t>(step) : entered_[next];
      last_flag = (enters & (codes[next] == FLAG)) ? next : last_flag;
      front.pushIf(packed(i + rowStep(step), j + colStep(step)), enters);
    }
  }
  if (last_flag != NO_FLAG) last_flag_ = last_flag;
}

namespace {

constexpr std::uint8_t FIRST_STEP = 7, BRANCH = 8, TO_TARGET = 0x80;

std::uint8_t branchBit(Direction step) {
  return static_cast<std::uint8_t>(BRANCH << tryRank(step));
}

Direction firstStep(std::uint8_t cell) {
  return static_cast<Direction>(cell & FIRST_STEP);
}

}  // namespace

// The walk follows the tree of first steps that Reach found: every branch that leads to a flag
// is entered and left again, except the way to the last flag Reach came to, one of the deepest,
// which is walked last and not left. No flag lies below it, so the walk ends on the last flag it
// collects, as the game does; and ending there spares the longest way back. Each step of the
// tree is walked at most twice.
WinningWalk::WinningWalk(const Maze& m, Reach reach)
    : m_(m), target_(reach.lastFlag().value_or(0)), tree_(std::move(reach).takeFirstSteps()) {
  // Each flag's way back to the start is marked in the parents, up to where an earlier way joins
  // it: each mark is a step of the tree that the walk takes there and back.
  const std::uint8_t* codes = m.cell[0].data();
  for (std::size_t flag = 1; flag < tree_.size(); ++flag) {
    if (codes[flag] != FLAG || tree_[flag] == Reach::NONE) continue;
    for (std::size_t cell = flag; cell != 0;) {
      const std::uint8_t bit = branchBit(firstStep(tree_[cell]));
      cell = parent(cell);
      if (tree_[cell] & bit) break;
      tree_[cell] |= bit;
      steps_ += 2;
    }
  }
  // The way to the target is taken there only, last from each cell on it.
  tree_[target_] |= TO_TARGET;
  for (std::size_t cell = target_; cell != 0;) {
    const std::uint8_t bit = branchBit(firstStep(tree_[cell]));
    cell = parent(cell);
    tree_[cell] = static_cast<std::uint8_t>((tree_[cell] & ~bit) | TO_TARGET);
    steps_ -= 1;
  }
}

std::size_t WinningWalk::parent(std::size_t cell) const {
  return stepFrom(cell, back(firstStep(tree_[cell])), m_.cols);
}

// The cell that `step` from (i, j) leads to when the tree goes that way. Reach enters a cell by
// a step only where the game allows that step, so the first step into the neighbour tells it
// alone, once the neighbour lies inside the grid.
std::optional<std::size_t> WinningWalk::child(std::int64_t i, std::int64_t j,
                                              Direction step) const {
  const std::int64_t r = i + rowStep(step), c = j + colStep(step);
  if (r < 0 || r >= m_.rows || c < 0 || c >= m_.cols) return std::nullopt;
  const auto next = static_cast<std::size_t>(r * m_.cols + c);
  if (tree_[next] == Reach::NONE || firstStep(tree_[next]) != step) return std::nullopt;
  return next;
}

Direction WinningWalk::finalStep(std::int64_t i, std::int64_t j) const {
  for (const Direction step : TRY_ORDER)
    if (const auto next = child(i, j, step); next && (tree_[*next] & TO_TARGET)) return step;
  return Direction::up;  // unreachable: every cell on the way but the target has its next one
}

// A cell's branches are taken in TRY_ORDER; coming back up from one, the walk goes on with the
// branches after it, so that it needs no note of where it was in each cell.
void WinningWalk::play(const StepPieces& take) const {
  std::string piece;
  piece.reserve(PIECE);
  std::int64_t i = 0, j = 0;
  std::size_t cell = 0;
  unsigned after = 0;  // the branches of this cell of lower ranks are walked
  auto go = [&](Direction step) {
    piece += stepLetter(step);
    if (piece.size() == PIECE) take(piece), piece.clear();
    i += rowStep(step), j += colStep(step);
    cell = static_cast<std::size_t>(i * m_.cols + j);
  };
  while (cell != target_) {
    const unsigned branches = (tree_[cell] / BRANCH) & 0xF & ~((1u << after) - 1);
    if (branches != 0) {
      go(TRY_ORDER[static_cast<std::size_t>(std::countr_zero(branches))]);
      after = 0;
    } else if (tree_[cell] & TO_TARGET) {
      go(finalStep(i, j));
      after = 0;
    } else {
      const Direction up_from = firstStep(tree_[cell]);
      go(back(up_from));
      after = static_cast<unsigned>(tryRank(up_from)) + 1;
    }
  }
  if (!piece.empty()) take(piece);
}

std::int64_t cellsHolding(const Maze& m, std::uint8_t code) {
  std::int64_t count = 0;
  for (const RowView row : m.cell)
    for (const std::uint8_t c : row) count += c == code;
  return count;
}

Result<Done> checkFlagEnding(const Maze& m) {
  const std::int64_t cells = cellsHolding(m, FLAG);
  if (m.cell[0][0] == FLAG)
    return Failure{
        "the flag on the start cell (0, 0) is lost: the player stands there from the start"};
  if (cells == 0) return Failure{std::string(NO_FLAGS)};
  return checkFlagCount(m, cells);
}

Result<Done> checkFlagCount(const Maze& m, std::int64_t cells) {
  if (m.all_flags == cells) return Done{};
  const std::string counts = "the level's flag count is " + std::to_string(m.all_flags) + " but " +
                             std::to_string(cells) + (cells == 1 ? " cell holds" : " cells hold") +
                             " a flag";
  // Collecting counts up from 1, so it never meets a count of 0.
  if (m.all_flags > cells || m.all_flags == 0)
    return Failure{counts + ", so no game on it ends with a flag"};
  return Failure{counts + ", so a game on it ends before every flag is collected"};
}

Result<WinningWalk> planWalk(const Maze& m) {
  if (const auto ending = checkFlagEnding(m); !ending) return Failure{ending.why()};
  Reach reach(m);
  for (std::int64_t i = 0; i < m.rows; ++i)
    for (std::int64_t j = 0; j < m.cols; ++j)
      if (m.cell[i][j] == FLAG && !reach.reached(i, j)) {
        const auto why = UncollectedFlags(m, reach).why(i, j);
        return Failure{uncollectedText(m, i, j, why.value_or(Uncollected::behind_a_bomb))};
      }
  return WinningWalk(m, std::move(reach));
}

Result<std::string> solveLevel(const Maze& m) {
  Result<WinningWalk> walk = planWalk(m);
  if (!walk) return Failure{walk.why()};
  std::string letters;
  letters.reserve(static_cast<std::size_t>(walk->steps()));
  walk->play([&letters](std::string_view piece) { letters += piece; });
  return letters;
}
