// Why no game collects a flag: the cause that check and solve name for it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "maze.hpp"
#include "solver.hpp"

enum class Uncollected {
  walled_off,            // no way leads to it at all
  behind_a_bomb,         // every way to it steps on a bomb
  beyond_the_last_flag,  // every way without a bomb collects the flag count's flags first
};

// The flags of a level that no game collects, and why. Made once per level: it floods the grid
// once or twice more than Reach, in linear time, and only where a flag needs it.
class UncollectedFlags {
 public:
  // reach is Reach(m); both must outlive this.
  UncollectedFlags(const Maze& m, const Reach& reach);

  // Why no game collects the flag on (i, j), not the start cell; nothing when a game can.
  std::optional<Uncollected> why(std::int64_t i, std::int64_t j) const;

 private:
  const Maze& m_;
  const Reach& reach_;
  // Per cell: entered by some way when bombs are stepped over; empty when every flag is reached.
  std::vector<bool> open_;
  // Per cell: entered by a way without bombs before the game ends on its last flag; empty when
  // the flag count lets no game end before it has every flag it reaches.
  std::vector<bool> in_time_;
};

// The warning for the flag on (i, j), which no game collects for `why`: "the flag at (0, 1) is
// walled off: ...".
std::string uncollectedText(const Maze& m, std::int64_t i, std::int64_t j, Uncollected why);
