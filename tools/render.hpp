// A level's picture as SVG: the maze as the game draws it with its start cell marked, and for the
// level's author what each cell holds and a walk that wins it.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "maze.hpp"
#include "solver.hpp"
#include "svg_writer.hpp"

inline constexpr int DEFAULT_CELL = 24;
inline constexpr int MIN_CELL = 2;
inline constexpr int MAX_CELL = 256;

// A walk to draw: how many steps it takes, and its letters (w a s d), handed over in pieces as
// often as the picture asks, so that the walk of a large level is never held whole.
struct DrawnWalk {
  std::int64_t steps = 0;
  std::function<void(const StepPieces& take)> play;
};

// The walk that letters spell, for one in hand.
DrawnWalk walkOfLetters(std::string letters);
// The walk that walk plays; it must outlive the result.
DrawnWalk walkOf(const WinningWalk& walk);

struct RenderOptions {
  // The side of a cell in pixels, MIN_CELL to MAX_CELL.
  int cell = DEFAULT_CELL;
  // Draws what every cell holds, each kind of code in its own symbol, with a legend.
  bool contents = false;
  // Steps from (0, 0) drawn as a line, with the flags numbered in the order it collects them.
  std::optional<DrawnWalk> walk;
};

// Writes the picture of m to sink in pieces of about a megabyte: a title with the level's size
// and flag count, the maze, and a legend to its right. The maze is m.rows x m.cols cells of
// options.cell pixels; text keeps its size in pixels whatever the cell size.
void renderLevel(const Maze& m, const RenderOptions& options, const TextSink& sink);
