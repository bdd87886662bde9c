// The levels that ship with the game, read from their source in levels/.
#include <gtest/gtest.h>

#include <fstream>

#include "flag_token.hpp"
#include "level_check.hpp"
#include "md5.hpp"
#include "solver.hpp"
#include "text_form.hpp"

namespace {

Maze shipped(const std::string& name) {
  const std::string path = std::string(LEVEL_SOURCES) + "/" + name;
  std::ifstream in(path);
  Result<Maze> parsed = parseLevelText(in, path);
  if (!parsed) throw std::runtime_error(parsed.why());
  return std::move(*parsed);
}

TEST(ShippedLevelsTest, TheFlagLevelEarnsTheBuiltInDigest) {
  const Flag acc = foldAllFlags(shipped("level2.txt"));
  const std::string needed = toHex(md5(acc));
  EXPECT_EQ(needed, EXPECTED_FLAG_DIGEST)
      << "levels/level2.txt and the built-in digest have drifted apart: the level needs "
         "EXPECTED_FLAG_DIGEST = \""
      << needed << "\" in src/core/flag_token.hpp";
  EXPECT_TRUE(flagVerdict(acc));
  EXPECT_FALSE(flagVerdict(foldAllFlags(shipped("level1.txt"))));
}

TEST(ShippedLevelsTest, BothAreWinnableWithFlagsAndBombsInDeadEnds) {
  struct Case {
    const char* file;
    std::int64_t max_side;
    std::int64_t min_items;  // flags and bombs each
  };
  for (const Case c : {Case{"level1.txt", 7, 2}, Case{"level2.txt", 19, 5}}) {
    const Maze m = shipped(c.file);
    EXPECT_LE(m.rows, c.max_side) << c.file;
    EXPECT_GE(cellsHolding(m, FLAG), c.min_items) << c.file;
    EXPECT_GE(cellsHolding(m, BOMB), c.min_items) << c.file;
    EXPECT_EQ(levelWarnings(m), std::vector<std::string>{}) << c.file;
    EXPECT_TRUE(solveLevel(m)) << c.file;
    for (std::int64_t i = 0; i < m.rows; ++i)
      for (std::int64_t j = 0; j < m.cols; ++j) {
        if (m.cell[i][j] != FLAG && m.cell[i][j] != BOMB) continue;
        EXPECT_EQ(m.closedSides(i, j), 3) << c.file << " (" << i << ", " << j << ")";
      }
  }
}

}  // namespace
