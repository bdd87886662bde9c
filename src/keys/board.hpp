// The game as key play paints it: the part of the maze the viewport shows, the player in their
// colour, and status lines under it.
#pragma once

#include <curses.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "drawing.hpp"
#include "viewport.hpp"

struct Maze;

class Board {
 public:
  // Paints on win, the player with the attributes `player`.
  Board(WINDOW* win, attr_t player);

  // Paints the whole window: the maze above `status_lines` lines of status, the viewport moved to
  // the player if it has to. For the first paint, a resize and an outcome.
  void paintAll(const Maze& m, int status_lines = 1);
  // After a step that left cell (from_i, from_j): repaints that cell and the player's, or the
  // whole window when the viewport has to move to keep up.
  void paintStep(const Maze& m, std::int64_t from_i, std::int64_t from_j);
  // The text at the bottom of the window, starting `status_lines` lines up, wrapped between words
  // over those lines; what does not fit is left out.
  void paintStatus(std::string_view text, attr_t attr = A_NORMAL);
  // The lines that paintStatus shows text in, when there are enough.
  std::vector<std::string_view> statusLines(std::string_view text) const;

  const Viewport& viewport() const { return view_; }

 private:
  void paintMazeLines(const Maze& m);
  void paintPlayer(const Maze& m);
  void paintMark(std::int64_t i, std::int64_t j, chtype look);

  WINDOW* win_;
  attr_t player_;
  int status_lines_ = 1;
  Viewport view_;
  DrawingWindow drawing_;
  std::vector<char> line_;
  std::vector<chtype> cells_;
};
