// A level's picture as SVG: the maze as the game draws it with its start cell marked, and for the
// level's author what each cell holds and a walk that wins it.
#pragma once

#include <optional>
#include <string>

#include "maze.hpp"
#include "svg_writer.hpp"

inline constexpr int DEFAULT_CELL = 24;
inline constexpr int MIN_CELL = 2;
inline constexpr int MAX_CELL = 256;

struct RenderOptions {
  // The side of a cell in pixels, MIN_CELL to MAX_CELL.
  int cell = DEFAULT_CELL;
  // Draws what every cell holds, each kind of code in its own symbol, with a legend.
  bool contents = false;
  // Steps (w a s d) from (0, 0) drawn as a line, with the flags numbered in the order it collects
  // them.
  std::optional<std::string> walk;
};

// Writes the picture of m to sink in pieces of about a megabyte: a title with the level's size
// and flag count, the maze, and a legend to its right. The maze is m.rows x m.cols cells of
// options.cell pixels; text keeps its size in pixels whatever the cell size.
void renderLevel(const Maze& m, const RenderOptions& options, const TextSink& sink);
