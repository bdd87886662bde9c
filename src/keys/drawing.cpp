#include "drawing.hpp"

#include "maze.hpp"

namespace {

// A wall line: corners, then each cell's top as "---" or blanks; the top and bottom borders are
// closed whatever the bytes hold.
char wallLineChar(const Maze& m, std::int64_t r, std::int64_t column) {
  if (column % 4 == 0) return '+';
  const bool closed = r == 0 || r == m.rows || m.closedTop(r, column / 4);
  return closed ? '-' : ' ';
}

// A cell line: each cell's left side, blank inside but for the player's mark; the left border is
// closed whatever its byte holds, the right border always.
char cellLineChar(const Maze& m, std::int64_t r, std::int64_t column) {
  const std::int64_t c = column / 4;
  if (column % 4 == 0) return c == 0 || c == m.cols || m.closedLeft(r, c) ? '|' : ' ';
  return column % 4 == 2 && m.cell[r][c] == PLAYER ? 'Y' : ' ';
}

}  // namespace

char drawingChar(const Maze& m, std::int64_t line, std::int64_t column) {
  if (line % 2 == 0) return wallLineChar(m, line / 2, column);
  return cellLineChar(m, line / 2, column);
}

void drawingPiece(const Maze& m, std::int64_t line, std::int64_t column, std::span<char> out) {
  const std::int64_t width = 4 * m.cols + 1;
  const bool inside = line >= 0 && line < 2 * m.rows + 1;
  for (char& at : out) {
    at = inside && column >= 0 && column < width ? drawingChar(m, line, column) : ' ';
    ++column;
  }
}
