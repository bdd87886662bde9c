// The game as key play paints it: the part of the maze the viewport shows, with the trail and the
// player, and status lines right under it.
#pragma once

#include <curses.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "board_cells.hpp"
#include "look.hpp"
#include "viewport.hpp"

struct Maze;
class WalkTaken;

class Board {
 public:
  // Paints on win; needs ncurses started.
  Board(WINDOW* win, const Look& look);

  // Paints the maze above `status_lines` lines of status, the viewport moved to the player if it
  // has to: for the first paint, a resize and an outcome. `revealed` shows what the cells hold.
  void paintAll(const Maze& m, const WalkTaken& walk, int status_lines = 1, bool revealed = false);
  // After a step that left cell (from_i, from_j): repaints that cell and the player's, or the
  // whole window when the viewport has to move to keep up. Costs the same at any size of maze.
  void paintStep(const Maze& m, const WalkTaken& walk, std::int64_t from_i, std::int64_t from_j);
  // The text on the status lines, wrapped between words over them; what does not fit is left
  // out.
  void paintStatus(std::string_view text, attr_t attr = A_NORMAL);
  // One line of status, no longer than statusWidth(): only what changed since the last one is
  // painted again, so that a step costs the same whatever the line says.
  void paintStatusLine(std::string_view text);
  // The lines that paintStatus shows text in, when there are enough.
  std::vector<std::string_view> statusLines(std::string_view text) const;
  // The first status line: right under the maze, or the window's last lines under a maze taller
  // than the window.
  int statusTop() const;
  // The columns a status line may fill.
  int statusWidth() const;

  const Viewport& viewport() const { return view_; }

 private:
  void paintCell(const Maze& m, const WalkTaken& walk, std::int64_t i, std::int64_t j);
  void markTheBottom();

  WINDOW* win_;
  attr_t plain_;
  BoardCells cells_;
  int status_lines_ = 1;
  bool revealed_ = false;
  std::int64_t drawing_lines_ = 0;
  Viewport view_;
  std::vector<cchar_t> line_;
  std::string status_;  // what paintStatusLine shows, until the window is painted whole again
  bool status_shown_ = false;
};
