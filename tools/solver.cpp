#include "solver.hpp"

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

Direction enteredDirection(std::uint8_t code) {
  return static_cast<Direction>(code);
}

// Walks the tree of first steps that Reach found: every branch that leads to a flag is entered
// and left again, except the way to the deepest flag, which is walked last and not left. No flag
// lies below the deepest one, so the walk ends on the last flag it collects, as the game does;
// and ending there spares the longest way back. Each step of the tree is walked at most twice.
class Tour {
 public:
  Tour(const Maze& m, const Reach& reach)
      : m_(m), reach_(reach), mark_(static_cast<std::size_t>(m.rows * m.cols), 0) {}

  std::string walk() {
    std::size_t target = 0;
    for (const std::uint32_t cell : reach_.order())
      if (isFlag(cell)) {
        markWay(cell, NEEDED);
        target = cell;
      }
    markWay(target, FINAL);
    return walkTo(target);
  }

 private:
  static constexpr std::uint8_t NEEDED = 1, FINAL = 2, NEXT = 4;

  bool isFlag(std::size_t cell) const { return codeAt(m_, cell) == FLAG; }
  std::size_t parent(std::size_t cell) const {
    return stepFrom(cell, back(enteredDirection(reach_.enteredBy(cell))), m_.cols);
  }

  // Marks cell and its way back to the start, stopping where an earlier way joins it.
  void markWay(std::size_t cell, std::uint8_t bit) {
    while ((mark_[cell] & bit) == 0) {
      mark_[cell] |= bit;
      if (cell == 0) return;
      cell = parent(cell);
    }
  }

  // The cell that `step` from cell leads to when the tree goes that way.
  std::optional<std::size_t> child(std::size_t cell, Direction step) const {
    const auto cols = static_cast<std::size_t>(m_.cols);
    if (!stepAllowed(m_, static_cast<std::int64_t>(cell / cols),
                     static_cast<std::int64_t>(cell % cols), step))
      return std::nullopt;
    const std::size_t next = stepFrom(cell, step, m_.cols);
    if (reach_.enteredBy(next) != static_cast<std::uint8_t>(step)) return std::nullopt;
    return next;
  }

  std::string walkTo(std::size_t target) {
    std::string steps;
    std::size_t cell = 0;
    while (cell != target) {
      const std::size_t tried = mark_[cell] / NEXT;
      if (tried < TRY_ORDER.size()) {
        mark_[cell] += NEXT;
        const auto next = child(cell, TRY_ORDER[tried]);
        if (next && (mark_[*next] & (NEEDED | FINAL)) == NEEDED) {
          steps += stepLetter(TRY_ORDER[tried]);
          cell = *next;
        }
        continue;
      }
      if (mark_[cell] & FINAL) {
        const Direction down = finalStep(cell);
        steps += stepLetter(down);
        cell = stepFrom(cell, down, m_.cols);
        continue;
      }
      steps += stepLetter(back(enteredDirection(reach_.enteredBy(cell))));
      cell = parent(cell);
    }
    return steps;
  }

  Direction finalStep(std::size_t cell) const {
    for (const Direction step : TRY_ORDER)
      if (const auto next = child(cell, step); next && (mark_[*next] & FINAL)) return step;
    return Direction::up;  // unreachable: every FINAL cell but the target has a FINAL child
  }

  const Maze& m_;
  const Reach& reach_;
  // Per cell: NEEDED, FINAL, and in the bits from NEXT up the next step to try from it.
  std::vector<std::uint8_t> mark_;
};

}  // namespace

Reach::Reach(const Maze& m)
    : cols_(m.cols), entered_(static_cast<std::size_t>(m.rows * m.cols), NONE) {
  entered_[0] = START;
  order_.push_back(0);
  for (std::size_t k = 0; k < order_.size(); ++k) {
    const std::size_t cell = order_[k];
    const auto i = static_cast<std::int64_t>(cell / static_cast<std::size_t>(cols_));
    const auto j = static_cast<std::int64_t>(cell % static_cast<std::size_t>(cols_));
    for (const Direction step : TRY_ORDER) {
      if (!stepAllowed(m, i, j, step)) continue;
      const std::size_t next = stepFrom(cell, step, cols_);
      if (entered_[next] != NONE || codeAt(m, next) == BOMB) continue;
      entered_[next] = static_cast<std::uint8_t>(step);
      order_.push_back(static_cast<std::uint32_t>(next));
    }
  }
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

Result<std::string> solveLevel(const Maze& m) {
  if (const auto ending = checkFlagEnding(m); !ending) return Failure{ending.why()};
  const Reach reach(m);
  for (std::int64_t i = 0; i < m.rows; ++i)
    for (std::int64_t j = 0; j < m.cols; ++j)
      if (m.cell[i][j] == FLAG && !reach.reached(i, j)) {
        const auto why = UncollectedFlags(m, reach).why(i, j);
        return Failure{uncollectedText(m, i, j, why.value_or(Uncollected::behind_a_bomb))};
      }
  return Tour(m, reach).walk();
}
