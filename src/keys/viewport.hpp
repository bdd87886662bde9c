// Which part of a maze drawing larger than the window key play shows, and how that part follows
// the player.
#pragma once

#include <cstdint>

struct Maze;

// A window onto the drawing: its top line and left column in drawing coordinates (line 0 is the
// top border, column 0 the left border), and how many lines and columns the window has.
struct Viewport {
  std::int64_t top = 0;
  std::int64_t left = 0;
  std::int64_t lines = 0;
  std::int64_t columns = 0;

  bool operator==(const Viewport&) const = default;
};

// Where the player's mark lies in the drawing: line 2 i + 1, column 4 j + 2 for cell (i, j).
std::int64_t markLine(std::int64_t i);
std::int64_t markColumn(std::int64_t j);

// The viewport that shows the player of m in a window of the view's size. It stays where it is
// while the player is more than a few cells from its edges, so that most steps redraw two cells
// only; when the player comes closer, it jumps by about half a window at once, to the player.
// It never shows beyond the drawing where the drawing is larger than the window, and shows the
// drawing from its top-left corner along a side where the window is larger. It starts on a cell's
// top-left corner (a wall line, a cell's left wall) wherever the window holds a cell, except flush
// with the drawing's far end.
Viewport followPlayer(Viewport view, const Maze& m);
