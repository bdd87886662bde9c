// The maze drawing one character at a time, so that key play can show any part of a drawing too
// large to build whole, and redraw single cells.
#pragma once

#include <cstdint>
#include <span>

struct Maze;

// The character at `line`, `column` of m's drawing (String() without its line ends): '+', '-',
// '|', ' ' or the player's mark 'Y'. Both lie inside the drawing: line < 2 rows + 1 and
// column < 4 cols + 1.
char drawingChar(const Maze& m, std::int64_t line, std::int64_t column);

// out.size() characters of `line`, from `column` on; positions beyond the drawing are blank.
void drawingPiece(const Maze& m, std::int64_t line, std::int64_t column, std::span<char> out);
