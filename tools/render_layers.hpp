// The layers of a level's picture, drawn in cell units: cell (i, j) is the square from (j, i) to
// (j + 1, i + 1). The caller places and scales them.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "maze.hpp"
#include "render_symbols.hpp"
#include "solver.hpp"
#include "svg_writer.hpp"

// Every closed side as the game draws it, one path element per wall line and per column line,
// each run of closed sides in one command. The top and left borders are drawn closed whatever
// their bytes, as in the game's drawing; the bottom and right borders are always closed.
void drawWalls(const Maze& m, SvgWriter& out);

// Which kinds of cell the maze holds, as bits (1 << kind).
unsigned kindsPresent(const Maze& m);

// The cells of one kind, as vertices of paths that carry the kind's marker, at cell centres.
void drawKind(const Maze& m, CellKind kind, SvgWriter& out);

// Plays a walk's letters (w a s d) to take, as often as asked.
using WalkPlayer = std::function<void(const StepPieces& take)>;

// The walk from (0, 0) as paths through the cell centres, straight runs in one command. A walk
// that would leave the grid is drawn up to its border, and ends there as at a letter that is no
// step.
void drawWalk(const Maze& m, const WalkPlayer& walk, SvgWriter& out);

// The flags in the order the walk collects them, stepping onto each for the first time, numbered
// 1, 2, ... right-aligned at the bottom right of each, as paths of digit glyphs in units of
// 1 / DIGIT_UNITS cell: the last digit of the number at cell (i, j) has its top-left corner at
// (DIGIT_UNITS * j + 14, DIGIT_UNITS * i + 11), each digit before it DIGIT_ADVANCE further left.
void drawNumbers(const Maze& m, const WalkPlayer& walk, SvgWriter& out);
