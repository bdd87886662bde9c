// Random mazes for the benchmarks, made once per side.
#pragma once

#include <cstdint>

#include "maze.hpp"

// The same carved and stocked side x side maze on every call; benchmarks must not change it.
const Maze& sharedRandomMaze(std::int64_t side);

// A fresh carved and stocked maze that a benchmark may play on; each seed gives another maze.
Maze freshRandomMaze(std::int64_t side, std::int64_t seed = 20240601);
