#include "revealing.hpp"

#include "flag_token.hpp"
#include "solver.hpp"

std::optional<std::string> whyItCannotBeWon(const Maze& m) {
  if (const Result<Done> ending = checkFlagEnding(m); !ending) return ending.why();
  return std::nullopt;
}

bool holdsTheRealFlag(const Maze& m) {
  return cellsHolding(m, FLAG) > 0 && flagVerdict(foldAllFlags(m));
}
