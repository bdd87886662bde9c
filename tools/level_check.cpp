#include "level_check.hpp"

#include <cstdio>

#include "solver.hpp"
#include "uncollected.hpp"

namespace {

std::string cellName(std::int64_t i, std::int64_t j) {
  return "(" + std::to_string(i) + ", " + std::to_string(j) + ")";
}

std::string codeName(std::uint8_t code) {
  if (code == FLAG) return "a flag";
  if (code == BOMB) return "a bomb";
  char text[32];
  std::snprintf(text, sizeof text, "the unusual code 0x%02x", code);
  return text;
}

bool usual(std::uint8_t code) {
  return code == SPACE || code == FLAG || code == BOMB;
}

// What the line after the first NAMED_CELLS of a kind says of the rest: "1 more cell holds an
// unusual code", "2 more cells hold unusual codes".
struct Rest {
  const char* one;
  const char* many;
};

// Names the first NAMED_CELLS cells that `says` picks, then counts the rest in one line.
template <typename Says>
void listCells(const Maze& m, std::vector<std::string>& out, Rest rest, Says says) {
  std::size_t found = 0;
  for (std::int64_t i = 0; i < m.rows; ++i)
    for (std::int64_t j = 0; j < m.cols; ++j) {
      if (i == 0 && j == 0) continue;
      std::string line = says(i, j);
      if (line.empty()) continue;
      if (++found <= NAMED_CELLS) out.push_back(std::move(line));
    }
  if (found <= NAMED_CELLS) return;
  const std::size_t more = found - NAMED_CELLS;
  out.push_back(std::to_string(more) + " more " + (more == 1 ? rest.one : rest.many));
}

}  // namespace

std::vector<std::string> levelWarnings(const Maze& m) {
  std::vector<std::string> out;
  const std::int64_t cells = cellsHolding(m, FLAG);
  if (const auto count = checkFlagCount(m, cells); !count) out.push_back(count.why());
  if (cells == 0) out.emplace_back(NO_FLAGS);
  if (const std::uint8_t start = m.cell[0][0]; start != SPACE)
    out.push_back("the start cell (0, 0) holds " + codeName(start) +
                  ", not SPACE: the player stands there from the start, and it is lost");
  listCells(m, out, {"cell holds an unusual code", "cells hold unusual codes"},
            [&](std::int64_t i, std::int64_t j) {
              const std::uint8_t code = m.cell[i][j];
              if (usual(code)) return std::string();
              return "cell " + cellName(i, j) + " holds " + codeName(code) +
                     ": the player can stand on it, and it is neither flag nor bomb";
            });
  const Reach reach(m);
  const UncollectedFlags uncollected(m, reach);
  listCells(m, out, {"flag cannot be collected", "flags cannot be collected"},
            [&](std::int64_t i, std::int64_t j) {
              if (m.cell[i][j] != FLAG) return std::string();
              const auto why = uncollected.why(i, j);
              return why ? uncollectedText(m, i, j, *why) : std::string();
            });
  return out;
}
