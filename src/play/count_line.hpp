// The count line, "Current flags count: F/A", which both front ends show after every step.
#pragma once

#include <array>
#include <string_view>

#include "maze.hpp"
#include "player_texts.hpp"

// Room for the count line with two signed 64-bit numbers and its line end.
using CountLineBuffer = std::array<char, COUNT_LINE.size() + 2 * 20 + 2>;

// "Current flags count: flags/all_flags\n", written into buffer: it goes out with every step, so
// it is made without allocating.
std::string_view countLine(const Maze& m, CountLineBuffer& buffer);
