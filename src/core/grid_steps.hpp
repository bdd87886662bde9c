// Steps on a level's grid as the game allows them, with cells numbered i * cols + j, for the
// searches over a whole level.
#pragma once

#include <cstddef>
#include <cstdint>

#include "direction.hpp"
#include "maze.hpp"

// The sides of (i, j) the game lets the player step through, as bits 1 << Direction. The grid
// bounds are tested too, so that a maze whose border bytes are open cannot lead a walk outside
// it. Worked out without a branch on the walls, which no predictor can guess in a maze: a search
// takes the four sides of every cell it comes to.
inline unsigned openSides(const Maze& m, std::int64_t i, std::int64_t j) {
  // Beside the last row or column, a byte inside the grid is read and its answer dropped.
  const bool below = i + 1 < m.rows, beside = j + 1 < m.cols;
  const bool up = (i > 0) & (m.hor[i][j] != HOR_WALL);
  const bool down = below & (m.hor[i + below][j] != HOR_WALL);
  const bool left = (j > 0) & (m.ver[i][j] != VER_WALL);
  const bool right = beside & (m.ver[i][j + beside] != VER_WALL);
  auto bit = [](bool open, Direction d) { return unsigned{open} << static_cast<int>(d); };
  return bit(up, Direction::up) | bit(down, Direction::down) | bit(left, Direction::left) |
         bit(right, Direction::right);
}

// Whether the game lets the player take `step` from (i, j).
inline bool stepAllowed(const Maze& m, std::int64_t i, std::int64_t j, Direction step) {
  return (openSides(m, i, j) >> static_cast<int>(step)) & 1;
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
