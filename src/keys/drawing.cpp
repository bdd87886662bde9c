#include "drawing.hpp"

#include <algorithm>

#include "maze_drawing.hpp"

void DrawingWindow::piece(const Maze& m, std::int64_t line, std::int64_t column,
                          std::span<char> out) {
  std::fill(out.begin(), out.end(), ' ');
  if (line < 0 || line >= static_cast<std::int64_t>(drawingLineCount(m))) return;
  line_.resize(drawingLineSize(m));
  drawLine(m, static_cast<std::size_t>(line), line_.data());
  // Without the line end.
  const auto width = static_cast<std::int64_t>(drawingLineSize(m)) - 1;
  const std::int64_t first = std::max<std::int64_t>(column, 0);
  const std::int64_t last = std::min(width, column + static_cast<std::int64_t>(out.size()));
  if (first < last)
    std::copy(line_.begin() + first, line_.begin() + last, out.begin() + (first - column));
}

char DrawingWindow::at(const Maze& m, std::int64_t line, std::int64_t column) {
  char c = ' ';
  piece(m, line, column, {&c, 1});
  return c;
}
