// The warnings of `trapwalk-level check`: what a level the game loads would play differently from
// what its author most likely meant.
#pragma once

#include <string>
#include <vector>

#include "maze.hpp"

// At most this many cells are named for one kind of warning; one more line counts the rest.
inline constexpr std::size_t NAMED_CELLS = 10;

// One line each, without the file name: a flag count that differs from the flag cells, a level
// without flags, a start cell that is not SPACE, unusual cell codes, and flags that no game
// collects, each with its cause (uncollected.hpp). Empty for a well-formed, winnable level.
std::vector<std::string> levelWarnings(const Maze& m);
