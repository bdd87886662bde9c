/*
 * Turns a position in the maze's drawing into one styled ncurses character. The constructor
 * prepares the wall, corner and blank characters once; at() then sorts a position by its
 * remainders into corner, wall or cell interior, and leaves a cell's middle to mark(). Nothing is
 * cached from the maze or the walk, so each call shows their present state.
 */
#include "board_cells.hpp"

#include "maze.hpp"
#include "walk_taken.hpp"

namespace {

cchar_t glyph(wchar_t c, attr_t attr = A_NORMAL) {
  // setcchar reads a null-terminated wide string and takes the colour pair apart from the other
  // attributes, hence the split of attr.
  const wchar_t text[2] = {c, L'\0'};
  cchar_t out{};
  setcchar(&out, text, attr & ~A_COLOR, static_cast<short>(PAIR_NUMBER(attr)), nullptr);
  return out;
}

// A drawn wall above cell (r, c), r from 0 to rows: the top and bottom borders always.
bool wallAcross(const Maze& m, std::int64_t r, std::int64_t c) {
  // The border tests come first, so hor is not read for r == rows.
  return r == 0 || r == m.rows || m.hor[r][c] == HOR_WALL;
}

// A drawn wall left of cell (r, c), c from 0 to cols: the left and right borders always.
bool wallDown(const Maze& m, std::int64_t r, std::int64_t c) {
  return c == 0 || c == m.cols || m.ver[r][c] == VER_WALL;
}

}  // namespace

unsigned junction(const Maze& m, std::int64_t r, std::int64_t c) {
  unsigned join = 0;
  // The range tests keep r - 1 and c - 1 from going negative and leave out walls beyond the grid.
  // Corner (0, 0) gives JOIN_DOWN | JOIN_RIGHT = 10, the upper-left piece in the constructor's
  // table.
  if (r > 0 && wallDown(m, r - 1, c)) join |= JOIN_UP;
  if (r < m.rows && wallDown(m, r, c)) join |= JOIN_DOWN;
  if (c > 0 && wallAcross(m, r, c - 1)) join |= JOIN_LEFT;
  if (c < m.cols && wallAcross(m, r, c)) join |= JOIN_RIGHT;
  return join;
}

BoardCells::BoardCells(const Look& look) : look_(look), blank_(glyph(L' ', look.plain)) {
  if (look.walls == Walls::Ascii) {
    corners_.fill(glyph(L'+'));
    across_ = glyph(L'-');
    down_ = glyph(L'|');
    return;
  }
  // A wall that ends at a corner ends in its own line.
  const cchar_t* pieces[16] = {nullptr,    WACS_VLINE,    WACS_VLINE,    WACS_VLINE,
                               WACS_HLINE, WACS_LRCORNER, WACS_URCORNER, WACS_RTEE,
                               WACS_HLINE, WACS_LLCORNER, WACS_ULCORNER, WACS_LTEE,
                               WACS_HLINE, WACS_BTEE,     WACS_TTEE,     WACS_PLUS};
  // The index is junction()'s bit sum, so the table's order must follow the JOIN_ values; 0, where
  // no wall meets, stays blank.
  for (std::size_t k = 0; k < corners_.size(); ++k)
    corners_[k] = pieces[k] == nullptr ? blank_ : *pieces[k];
  across_ = *WACS_HLINE;
  down_ = *WACS_VLINE;
}

cchar_t BoardCells::at(const Maze& m, const WalkTaken& walk, bool revealed, std::int64_t line,
                       std::int64_t column) const {
  if (line < 0 || column < 0 || line > 2 * m.rows || column > 4 * m.cols) return blank_;
  const std::int64_t r = line / 2, c = column / 4;
  const bool on_wall_line = line % 2 == 0, on_wall_column = column % 4 == 0;
  if (on_wall_line && on_wall_column) return corners_[junction(m, r, c)];
  if (on_wall_line) return wallAcross(m, r, c) ? across_ : blank_;
  if (on_wall_column) return wallDown(m, r, c) ? down_ : blank_;
  return column % 4 == 2 ? mark(m, walk, revealed, r, c) : blank_;
}

cchar_t BoardCells::mark(const Maze& m, const WalkTaken& walk, bool revealed, std::int64_t i,
                         std::int64_t j) const {
  const std::uint8_t code = m.cell[i][j];
  // The first match wins: the player hides a collected flag beneath, and bombs and flags stay
  // visible on a revealed winning walk, which in turn covers the trail.
  if (code == PLAYER) return glyph(L'Y', look_.player);
  if (code == EXPLODED) return glyph(L'X', look_.bomb);
  if (walk.flagCollected(i, j)) return glyph(L'F', look_.flag);
  if (revealed && code == BOMB) return glyph(L'*', look_.bomb);
  if (revealed && code == FLAG) return glyph(L'F', look_.flag);
  if (revealed && walk.onWinningWalk(i, j)) return glyph(look_.utf8 ? L'•' : L'o', look_.walk);
  if (walk.walked(i, j)) return glyph(look_.utf8 ? L'·' : L'.', look_.trail);
  return blank_;
}
