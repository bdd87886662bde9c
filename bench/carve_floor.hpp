// The yardstick for carving: the plainest iterative depth-first carve, drawing from the same
// generator as the game, so that a carving benchmark can say how far the game's own walk is from
// the least such a walk costs.
#pragma once

#include <cstdint>
#include <random>

#include "maze.hpp"

// Carves a spanning tree into m, fresh from walledMaze, from (row, col): a stack of cells; the
// cell on top opens a wall to one of its uncarved neighbours, drawn uniformly, and pushes it, or
// is popped when it has none. One draw per carved cell, as the game's walk makes.
void carveFloor(Maze& m, std::mt19937_64& engine, std::int64_t row, std::int64_t col);
