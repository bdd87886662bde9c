// The maze drawing seen through a window: key play shows any part of a drawing too large to
// build whole, and redraws single cells, from the lines drawLine writes (maze_drawing.hpp).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct Maze;

class DrawingWindow {
 public:
  // out.size() characters of `line` of m's drawing (its String() without the line ends), from
  // `column` on; positions beyond the drawing are blank.
  void piece(const Maze& m, std::int64_t line, std::int64_t column, std::span<char> out);
  // The character at `line`, `column`: '+', '-', '|', ' ' or the player's mark 'Y'.
  char at(const Maze& m, std::int64_t line, std::int64_t column);

 private:
  std::vector<char> line_;  // one whole line of the drawing, reused
};
