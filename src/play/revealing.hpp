// What may be told about a level beyond its walls: whether any game on it can be won, and whether
// showing its contents would give the real flag away.
#pragma once

#include <optional>
#include <string>

#include "maze.hpp"

// Why no game on m ends with every flag collected (no flag at all, a flag count that cannot be
// met); nothing when one may. For the maze as it is made, before a step.
std::optional<std::string> whyItCannotBeWon(const Maze& m);

// Whether collecting every flag of m gives the real flag: such a level is never shown revealed,
// whatever the command line says, since its bombs and flags are the contest.
bool holdsTheRealFlag(const Maze& m);
