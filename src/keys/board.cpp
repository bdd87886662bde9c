/*
 * Paints a maze into a curses window, shifting drawing coordinates by the viewport's top left
 * corner. A full paint sets the status height and the viewport that step paints then rely on, so
 * it has to come first. Nothing here refreshes the window; that is left to the caller.
 */
#include "board.hpp"

#include <algorithm>

#include "maze.hpp"
#include "wrap.hpp"

Board::Board(WINDOW* win, attr_t player) : win_(win), player_(player) {}

void Board::paintAll(const Maze& m, int status_lines) {
  status_lines_ = status_lines;
  // A window shorter than its status gets zero maze lines, not a negative count.
  const int lines = std::max(0, getmaxy(win_) - status_lines_);
  view_ = followPlayer({view_.top, view_.left, lines, getmaxx(win_)}, m);
  paintMazeLines(m);
  paintPlayer(m);
}

void Board::paintStep(const Maze& m, std::int64_t from_i, std::int64_t from_j) {
  if (followPlayer(view_, m) != view_) return paintAll(m, status_lines_);
  // The maze has already moved on, so the drawing gives what the old cell shows now.
  paintMark(from_i, from_j,
            static_cast<unsigned char>(drawing_.at(m, markLine(from_i), markColumn(from_j))));
  // Painted last, so the mark survives when the player has not left the cell.
  paintPlayer(m);
}

void Board::paintStatus(std::string_view text, attr_t attr) {
  const int first = std::max(0, getmaxy(win_) - status_lines_);
  for (int y = first; y < getmaxy(win_); ++y) {
    // Cleared first, or a shorter text would leave the tail of the previous one.
    wmove(win_, y, 0);
    wclrtoeol(win_);
  }
  wattrset(win_, attr);
  int y = first;
  for (const std::string_view line : statusLines(text)) {
    if (y >= getmaxy(win_)) break;
    mvwaddnstr(win_, y++, 0, line.data(), static_cast<int>(line.size()));
  }
  wattrset(win_, A_NORMAL);
}

// The last column is left alone: writing at the end of the last line would scroll some
// terminals.
std::vector<std::string_view> Board::statusLines(std::string_view text) const {
  return wrapWords(text, static_cast<std::size_t>(std::max(1, getmaxx(win_) - 1)));
}

// Whole lines of cells at once: adding them character by character would cost ncurses a wrap and
// control-character check for each.
void Board::paintMazeLines(const Maze& m) {
  const auto width = static_cast<std::size_t>(view_.columns);
  line_.resize(width);
  // One cell more than the width, for the zero that ends a chtype string.
  cells_.resize(width + 1);
  for (std::int64_t y = 0; y < view_.lines; ++y) {
    drawing_.piece(m, view_.top + y, view_.left, line_);
    for (std::size_t x = 0; x < width; ++x) cells_[x] = static_cast<unsigned char>(line_[x]);
    cells_[width] = 0;
    mvwaddchnstr(win_, static_cast<int>(y), 0, cells_.data(), static_cast<int>(width));
  }
}

void Board::paintPlayer(const Maze& m) {
  // Goes by position, not cell code, so the player also shows on an exploded bomb, where the
  // drawing has no mark.
  paintMark(m.position_i, m.position_j, static_cast<chtype>('Y') | player_);
}

void Board::paintMark(std::int64_t i, std::int64_t j, chtype look) {
  const std::int64_t y = markLine(i) - view_.top;
  const std::int64_t x = markColumn(j) - view_.left;
  // Without this test a mark below the viewport could land on the status lines.
  if (y < 0 || y >= view_.lines || x < 0 || x >= view_.columns) return;
  mvwaddch(win_, static_cast<int>(y), static_cast<int>(x), look);
}
