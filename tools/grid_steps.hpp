// Steps on a level's grid as the game allows them, with cells numbered i * cols + j, for the
// searches over a whole level.
#pragma once

#include <cstddef>
#include <cstdint>

#include "direction.hpp"
#include "maze.hpp"

// Whether the game lets the player take `step` from (i, j). The grid bounds are tested too, so
// that a maze whose border bytes are open cannot lead the walk outside it.
inline bool stepAllowed(const Maze& m, std::int64_t i, std::int64_t j, Direction step) {
  switch (step) {
    case Direction::up:
      return i > 0 && !m.closedTop(i, j);
    case Direction::down:
      return !m.closedBottom(i, j);
    case Direction::left:
      return j > 0 && !m.closedLeft(i, j);
    case Direction::right:
      return !m.closedRight(i, j);
  }
  return false;
}

// The cell a step from `cell` leads to, on a grid `cols` wide.
inline std::size_t stepFrom(std::size_t cell, Direction step, std::int64_t cols) {
  return static_cast<std::size_t>(static_cast<std::int64_t>(cell) + rowStep(step) * cols +
                                  colStep(step));
}

inline std::uint8_t codeAt(const Maze& m, std::size_t cell) {
  const auto cols = static_cast<std::size_t>(m.cols);
  return m.cell[cell / cols][cell % cols];
}
