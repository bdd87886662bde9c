// Walks that win a level: which cells the player can reach without stepping on a bomb, and one
// walk that collects every flag and ends on the last one, since the game ends there.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "direction.hpp"
#include "maze.hpp"
#include "result.hpp"

// Takes the letters of a walk (w a s d, one a step), a piece at a time, in order.
using StepPieces = std::function<void(std::string_view steps)>;

// The cells reachable from (0, 0) by steps the game allows, never onto a bomb, and a shortest
// way to each. The start cell counts as reached whatever it holds: the player stands on it.
// Besides the maze it needs a byte a cell, and four bytes, at most eight, for each cell of the
// widest front of the search: in a maze, a few thousand cells.
class Reach {
 public:
  static constexpr std::uint8_t START = 4;
  static constexpr std::uint8_t NONE = 0xFF;

  // For grids of at most 65535 cells a side.
  explicit Reach(const Maze& m);

  bool reached(std::int64_t i, std::int64_t j) const {
    return entered_[static_cast<std::size_t>(i * cols_ + j)] != NONE;
  }
  // The Direction (as its number) that first led into cell i * cols + j, START, or NONE.
  std::uint8_t enteredBy(std::size_t cell) const { return entered_[cell]; }
  // The flag cell other than the start that the search came to last, as i * cols + j: one of the
  // farthest from the start. None when it reaches no such flag.
  std::optional<std::size_t> lastFlag() const { return last_flag_; }
  // The first steps, enteredBy of every cell, handed over for a walk that keeps its own marks in
  // the bits they leave free: every value but NONE fits in the low three.
  std::vector<std::uint8_t> takeFirstSteps() && { return std::move(entered_); }

 private:
  std::int64_t cols_;
  std::vector<std::uint8_t> entered_;
  std::optional<std::size_t> last_flag_;
};

// The order in which the search and the tour try the four steps.
inline constexpr std::array<Direction, 4> TRY_ORDER = {Direction::up, Direction::down,
                                                       Direction::left, Direction::right};

// A walk from (0, 0) that steps on no bomb, collects every flag, and collects the last one with
// its last step, kept as the tree of shortest ways it follows rather than as its letters: a walk
// of tens of millions of steps costs one byte a cell besides the maze, and its letters are made
// as they are taken, in time linear in the cells. The maze must outlive it.
class WinningWalk {
 public:
  WinningWalk(const Maze& m, Reach reach);

  // How many steps the walk takes.
  std::int64_t steps() const { return steps_; }
  // Hands the walk's letters to take, in pieces of at most 64 KiB; as often as asked.
  void play(const StepPieces& take) const;

 private:
  std::size_t parent(std::size_t cell) const;
  std::optional<std::size_t> child(std::int64_t i, std::int64_t j, Direction step) const;
  Direction finalStep(std::int64_t i, std::int64_t j) const;

  const Maze& m_;
  // The last flag, where the walk ends.
  std::size_t target_ = 0;
  // Per cell: Reach's first step into it in the low three bits; above them, by the rank of each
  // step in TRY_ORDER, whether it leads to a branch with flags that does not hold the target;
  // and in the top bit whether the cell lies on the way to the target.
  std::vector<std::uint8_t> tree_;
  std::int64_t steps_ = 0;
};

// The winning walk of m. A level is won only when its flag count is the number of its flag
// cells, it has at least one flag, no flag lies on the start cell, where the player stands, and
// every flag can be reached without a bomb; a failure says which of these fails.
Result<WinningWalk> planWalk(const Maze& m);

// The same walk's letters, whole: for a level whose walk is small enough to hold.
Result<std::string> solveLevel(const Maze& m);

// How many cells hold code.
std::int64_t cellsHolding(const Maze& m, std::uint8_t code);

// Fails when the level's flag count (all_flags) differs from `cells`, the number of flag cells,
// saying what that does to a game on it.
Result<Done> checkFlagCount(const Maze& m, std::int64_t cells);

// Fails when no game on m can end by collecting every flag, as far as its flag cells and its
// flag count tell: a flag on the start cell, no flag at all, or a flag count that differs from
// the cells.
Result<Done> checkFlagEnding(const Maze& m);

inline constexpr std::string_view NO_FLAGS =
    "the level holds no flag, so a game on it can end only on a bomb";
