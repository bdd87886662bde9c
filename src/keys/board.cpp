#include "board.hpp"

#include <algorithm>

#include "maze.hpp"
#include "walk_taken.hpp"
#include "wrap.hpp"

Board::Board(WINDOW* win, const Look& look) : win_(win), plain_(look.plain), cells_(look) {}

// Whole lines of cells at once: adding them one by one would cost ncurses a wrap and
// control-character check for each.
void Board::paintAll(const Maze& m, const WalkTaken& walk, int status_lines, bool revealed) {
  status_shown_ = false;
  status_lines_ = status_lines;
  revealed_ = revealed;
  drawing_lines_ = 2 * m.rows + 1;
  const int lines = std::max(0, getmaxy(win_) - status_lines_);
  view_ = followPlayer({view_.top, view_.left, lines, getmaxx(win_)}, m);
  const auto width = static_cast<std::size_t>(view_.columns);
  line_.resize(width + 1);
  for (std::int64_t y = 0; y < std::min<std::int64_t>(view_.lines, drawing_lines_); ++y) {
    for (std::size_t x = 0; x < width; ++x)
      line_[x] =
          cells_.at(m, walk, revealed_, view_.top + y, view_.left + static_cast<std::int64_t>(x));
    line_[width] = cchar_t{};
    mvwadd_wchnstr(win_, static_cast<int>(y), 0, line_.data(), static_cast<int>(width));
  }
  markTheBottom();
}

// Under a maze smaller than the window the last lines are blank, and ncurses, before every
// update, compares them all, cell by cell, to see whether clearing to the end of the screen would
// do: a step under a small maze cost half as much again as under a large one. A blank that is
// not quite blank (dim) in the last line's first cell ends that look at once.
void Board::markTheBottom() {
  const int last = getmaxy(win_) - 1;
  if (statusTop() + status_lines_ > last) return;
  mvwaddch(win_, last, 0, ' ' | A_DIM);
}

void Board::paintStep(const Maze& m, const WalkTaken& walk, std::int64_t from_i,
                      std::int64_t from_j) {
  if (followPlayer(view_, m) != view_) return paintAll(m, walk, status_lines_, revealed_);
  paintCell(m, walk, from_i, from_j);
  paintCell(m, walk, m.position_i, m.position_j);
}

void Board::paintCell(const Maze& m, const WalkTaken& walk, std::int64_t i, std::int64_t j) {
  const std::int64_t y = markLine(i) - view_.top;
  const std::int64_t x = markColumn(j) - view_.left;
  if (y < 0 || y >= view_.lines || x < 0 || x >= view_.columns) return;
  const cchar_t c = cells_.at(m, walk, revealed_, markLine(i), markColumn(j));
  mvwadd_wch(win_, static_cast<int>(y), static_cast<int>(x), &c);
}

int Board::statusTop() const {
  const int below = std::max(0, getmaxy(win_) - status_lines_);
  return static_cast<int>(std::min<std::int64_t>(below, drawing_lines_));
}

// The last column is left alone: writing at the end of the last line would scroll some
// terminals.
int Board::statusWidth() const {
  return std::max(1, getmaxx(win_) - 1);
}

void Board::paintStatus(std::string_view text, attr_t attr) {
  const int first = statusTop();
  const int end = std::min(getmaxy(win_), first + status_lines_);
  for (int y = first; y < end; ++y) {
    wmove(win_, y, 0);
    wclrtoeol(win_);
  }
  wattrset(win_, attr);
  int y = first;
  for (const std::string_view line : statusLines(text)) {
    if (y >= end) break;
    mvwaddnstr(win_, y++, 0, line.data(), static_cast<int>(line.size()));
  }
  wattrset(win_, A_NORMAL);
}

void Board::paintStatusLine(std::string_view text) {
  const int y = statusTop();
  std::size_t same = 0;
  if (status_shown_)
    while (same < text.size() && same < status_.size() && text[same] == status_[same]) ++same;
  else
    status_.clear();
  wattrset(win_, plain_);
  mvwaddnstr(win_, y, static_cast<int>(same), text.data() + same,
             static_cast<int>(text.size() - same));
  if (text.size() < status_.size()) wclrtoeol(win_);
  status_.assign(text);
  status_shown_ = true;
}

std::vector<std::string_view> Board::statusLines(std::string_view text) const {
  return wrapWords(text, static_cast<std::size_t>(statusWidth()));
}
