// What the level toolkit says of a flag count that differs from the level's flag cells: the
// check and the solver give the same reasons, written out here once for both of their tests.
#pragma once

#include <string>

// More flags counted than cells hold: the game never reaches its count.
inline std::string countAboveCells(int counted) {
  return "the level's flag count is " + std::to_string(counted) +
         " but 1 cell holds a flag, so no game on it ends with a flag";
}

// Fewer flags counted than cells hold: the game ends early.
inline std::string countBelowCells(int counted, int cells) {
  return "the level's flag count is " + std::to_string(counted) + " but " + std::to_string(cells) +
         " cells hold a flag, so a game on it ends before every flag is collected";
}

// A count of none for flag cells: collecting never reaches it.
inline std::string countNone(int cells) {
  return "the level's flag count is 0 but " + std::to_string(cells) +
         " cells hold a flag, so no game on it ends with a flag";
}
