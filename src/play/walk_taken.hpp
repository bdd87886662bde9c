// The walk a player has taken: the steps typed, which cells were walked through and where a flag
// was collected, for the trail on the board and the maze revealed once the game is over. Front
// ends never look inside cells for this: the maze forgets a collected flag.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "direction.hpp"
#include "game.hpp"
#include "maze.hpp"

class WalkTaken {
 public:
  // For a maze of rows x cols, the player on (0, 0). Costs a byte per cell, mapped only as the
  // walk reaches it.
  WalkTaken(std::int64_t rows, std::int64_t cols);

  // A step `d` that ended as `result` on the maze `m` as the game left it.
  void step(Direction d, const MoveResult& result, const Maze& m);
  // Marks the cells of `letters` walked from (0, 0) as the winning walk (w/a/s/d, one a step).
  void markWinningWalk(std::string_view letters);

  bool walked(std::int64_t i, std::int64_t j) const { return (at(i, j) & WALKED) != 0; }
  bool flagCollected(std::int64_t i, std::int64_t j) const { return (at(i, j) & FLAG_TAKEN) != 0; }
  bool onWinningWalk(std::int64_t i, std::int64_t j) const { return (at(i, j) & WINNING) != 0; }
  // The steps that moved the player, as the letters typed.
  const std::string& steps() const { return steps_; }

 private:
  static constexpr std::uint8_t WALKED = 1, FLAG_TAKEN = 2, WINNING = 4;
  std::uint8_t at(std::int64_t i, std::int64_t j) const {
    return marks_[static_cast<std::size_t>(i * cols_ + j)];
  }
  void mark(std::int64_t i, std::int64_t j, std::uint8_t bit) {
    marks_[static_cast<std::size_t>(i * cols_ + j)] |= bit;
  }

  struct Free {
    void operator()(std::uint8_t* p) const { std::free(p); }
  };
  std::int64_t rows_;
  std::int64_t cols_;
  std::unique_ptr<std::uint8_t[], Free> marks_;
  std::string steps_;
};

// The maze as it was before the walk: the collected flags back, the exploded bomb a bomb again,
// the player's mark gone, for the solver to find the walk that would have won it.
Maze mazeBeforeTheWalk(const Maze& now, const WalkTaken& walk);
