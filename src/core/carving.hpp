// Random levels: carving a perfect maze by a randomized depth-first walk, then stocking its dead
// ends with bombs and flags.
#pragma once

#include <cstdint>
#include <string>

#include "maze.hpp"
#include "random_source.hpp"

// What placement put into a freshly carved maze.
struct Placement {
  std::int64_t bombs = 0;
  std::int64_t flags = 0;
};

struct RandomLevel {
  Maze maze;
  Placement placement;
};

// Carves and stocks a new size x size maze (size >= 1) from a random source seeded with seed.
// The whole maze, walls, bombs and flags, is a function of the seed alone.
RandomLevel randomMaze(std::int64_t size, std::int64_t seed);

// The diagnostic record of the placement into m, before any step is played on it:
// "\n<accumulator in hex>\nMines:B Flags:F", with the accumulator that collecting every flag of
// m gives. Only the record needs the accumulator, which costs an MD5 digest a flag: a level
// written to a file does without. Whoever asked for the maze decides where the record goes.
std::string placementRecord(const Maze& m, const Placement& placed);

// The carving walk from (row, col) over a maze fresh from walledMaze: opens the walls of a
// spanning tree, drawing the direction orders from random.
void carveFrom(Maze& m, RandomSource& random, std::int64_t row, std::int64_t col);

// Puts a bomb or a flag, drawn from random, into every dead end but (0, 0), and counts the flags
// into all_flags.
Placement placeMines(Maze& m, RandomSource& random);
