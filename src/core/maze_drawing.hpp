// The drawing of a maze, as the player sees it: walls, borders and the player's mark, whole or a
// line at a time. Maze::String() is the whole of it.
#pragma once

#include <cstddef>
#include <span>

#include "maze.hpp"

// How many bytes the whole drawing has.
std::size_t drawingSize(const Maze& m);
// The drawing, written into out, which holds exactly drawingSize(m) bytes: a caller that draws
// again and again sizes one buffer once and never pays for clearing it.
void drawInto(const Maze& m, std::span<char> out);

// The drawing a piece at a time, for a caller that must not hold all of a large one: it has
// drawingLineCount(m) lines of drawingLineSize(m) bytes each, line end included.
inline std::size_t drawingLineCount(const Maze& m) {
  return static_cast<std::size_t>(2 * m.rows + 1);
}
inline std::size_t drawingLineSize(const Maze& m) {
  return static_cast<std::size_t>(4 * m.cols + 2);
}
// Writes line `line` of the drawing (wall lines even, cell lines odd) at `at`; returns its end.
char* drawLine(const Maze& m, std::size_t line, char* at);
