// Random levels: carving a perfect maze by a randomized depth-first walk, then stocking its dead
// ends with bombs and flags. Maze::generator, recursion and placeMines are defined here.
#pragma once

#include <cstdint>

#include "maze.hpp"

// Carving directions, in the order a fresh permutation lists them before shuffling.
enum Direction : std::uint8_t { up = 0, down = 1, right = 2, left = 3 };

// Seeds the random source with seed, then carves and stocks a new size x size maze (size >= 1).
// The whole maze, walls, bombs and flags, is a function of the seed alone.
Maze randomMaze(std::int64_t size, std::int64_t seed);
