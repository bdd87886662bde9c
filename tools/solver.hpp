// Walks that win a level: which cells the player can reach without stepping on a bomb, and one
// walk that collects every flag and ends on the last one, since the game ends there.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "direction.hpp"
#include "maze.hpp"
#include "result.hpp"

// The cells reachable from (0, 0) by steps the game allows, never onto a bomb, and a shortest
// way to each. The start cell counts as reached whatever it holds: the player stands on it.
class Reach {
 public:
  static constexpr std::uint8_t START = 4;
  static constexpr std::uint8_t NONE = 0xFF;

  explicit Reach(const Maze& m);

  bool reached(std::int64_t i, std::int64_t j) const {
    return entered_[static_cast<std::size_t>(i * cols_ + j)] != NONE;
  }
  // The Direction (as its number) that first led into cell i * cols + j, START, or NONE.
  std::uint8_t enteredBy(std::size_t cell) const { return entered_[cell]; }
  // The reached cells as i * cols + j, nearest first.
  const std::vector<std::uint32_t>& order() const { return order_; }

 private:
  std::int64_t cols_;
  std::vector<std::uint8_t> entered_;
  std::vector<std::uint32_t> order_;
};

// The order in which the search and the tour try the four steps.
inline constexpr std::array<Direction, 4> TRY_ORDER = {Direction::up, Direction::down,
                                                       Direction::left, Direction::right};

// A walk from (0, 0) that steps on no bomb, collects every flag, and collects the last one with
// its last step. A level is won this way only when its flag count is the number of its flag
// cells, it has at least one flag, and no flag lies on the start cell, where the player stands.
// Time and memory grow linearly with the number of cells. The walk is the letters typed, one a
// step; a failure says why no walk wins the level.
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
