// What each position of the maze's drawing shows on key play's board: the walls, as the line
// dialogue draws them or in line drawing with the junction that the walls meeting at each corner
// make, and in each cell's middle the player, the trail, what was found, and on a maze revealed
// its bombs, flags and a winning walk.
#pragma once

#include <curses.h>

#include <array>
#include <cstdint>

#include "look.hpp"

struct Maze;
class WalkTaken;

// The walls that meet at a corner of the grid, as bits.
enum : unsigned { JOIN_UP = 1, JOIN_DOWN = 2, JOIN_LEFT = 4, JOIN_RIGHT = 8 };

// The walls drawn at corner (r, c), r from 0 to rows, c from 0 to cols: the borders are always
// drawn closed, as the drawing shows them.
unsigned junction(const Maze& m, std::int64_t r, std::int64_t c);

class BoardCells {
 public:
  // Needs ncurses started: the line-drawing characters are the terminal's.
  explicit BoardCells(const Look& look);

  // Position (line, column) of m's drawing, which has 2 rows + 1 lines of 4 cols + 1 columns;
  // blank beyond it. `revealed` shows what the cells hold.
  cchar_t at(const Maze& m, const WalkTaken& walk, bool revealed, std::int64_t line,
             std::int64_t column) const;

 private:
  cchar_t mark(const Maze& m, const WalkTaken& walk, bool revealed, std::int64_t i,
               std::int64_t j) const;

  Look look_;
  std::array<cchar_t, 16> corners_;
  cchar_t across_, down_, blank_;
};
