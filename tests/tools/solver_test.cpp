#include "solver.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "carving.hpp"
#include "flag_count_texts.hpp"
#include "game.hpp"
#include "level_fixtures.hpp"
#include "text_form.hpp"

namespace {

// Plays steps on m as the game does; "won" when every step is taken, none meets a bomb or a
// wall, and the last one, and only the last one, ends the game on the last flag.
std::string play(Maze m, const std::string& steps) {
  Game game(std::move(m));
  for (std::size_t k = 0; k < steps.size(); ++k) {
    const MoveResult r = game.move(std::string(1, steps[k]));
    const bool last = k + 1 == steps.size();
    if (r.outcome == Outcome::LastFlag && last) return "won";
    if (!r.headline.empty())
      return "step " + std::to_string(k) + " '" + steps[k] + "': " + std::string(r.headline);
  }
  return "the walk ended with " + std::to_string(game.maze().flags) + " of " +
         std::to_string(game.maze().all_flags) + " flags";
}

TEST(SolverTest, WalksCollectEveryFlagAndEndOnTheLast) {
  const std::string levels[] = {
      // A loop, flags along the corridors, a bomb in a pocket off one of them.
      "+---+---+---+\n"
      "|     F     |\n"
      "+   +---+   +\n"
      "|   | B |   |\n"
      "+   +   +   +\n"
      "|     F   F |\n"
      "+---+---+---+\n",
      // A bomb under the player's start, unusual codes to walk over.
      "+---+---+\n"
      "| B  #78|\n"
      "+---+   +\n"
      "| F  #00|\n"
      "+---+---+\n",
      // Two branches, each ending in a flag with a bomb beside it.
      "+---+---+---+---+\n"
      "|             F |\n"
      "+   +---+---+---+\n"
      "|             B |\n"
      "+   +---+---+---+\n"
      "|             F |\n"
      "+   +---+---+---+\n"
      "| B             |\n"
      "+---+---+---+---+\n",
      // Flags on the way to other flags, and branches leaving from a flag.
      "+---+---+---+\n"
      "|     F   B |\n"
      "+---+   +---+\n"
      "| F   F   F |\n"
      "+---+   +---+\n"
      "|     F     |\n"
      "+---+---+---+\n",
  };
  for (const std::string& text : levels) {
    Maze m = levelFromText(text);
    const Result<std::string> walk = solveLevel(m);
    ASSERT_TRUE(walk) << walk.why() << "\n" << text;
    EXPECT_EQ(play(std::move(m), *walk), "won") << *walk << "\n" << text;
  }
}

TEST(SolverTest, OneFlagIsReachedByTheShortestWay) {
  const Result<std::string> walk =
      solveLevel(levelFromText("+---+---+\n"
                               "|       |\n"
                               "+---+   +\n"
                               "| F     |\n"
                               "+---+---+\n"));
  EXPECT_EQ(*walk, "dsa");
}

// One corridor with a flag in every cell but the start: each flag lies on the way to the next, and
// only the walk to the far end collects them all.
TEST(SolverTest, FlagsInARowAreCollectedOnTheWay) {
  Maze m = levelFromText(
      "+---+---+---+\n"
      "|     F   F |\n"
      "+---+---+   +\n"
      "| F   F   F |\n"
      "+   +---+---+\n"
      "| F   F   F |\n"
      "+---+---+---+\n");
  const Result<std::string> walk = solveLevel(m);
  ASSERT_TRUE(walk) << walk.why();
  EXPECT_EQ(*walk, "ddsaasdd");
  EXPECT_EQ(play(std::move(m), *walk), "won");
}

TEST(SolverTest, RandomLevelsWithFlagsAreAlwaysWon) {
  for (std::int64_t size = 2; size <= 30; ++size)
    for (std::int64_t seed = 0; seed < 3; ++seed) {
      Maze m = randomMaze(size, seed * 7919 + size).maze;
      const Result<std::string> walk = solveLevel(m);
      if (m.all_flags == 0) {
        EXPECT_FALSE(walk);
        continue;
      }
      ASSERT_TRUE(walk) << walk.why();
      EXPECT_EQ(planWalk(m)->steps(), static_cast<std::int64_t>(walk->size()));
      EXPECT_EQ(play(std::move(m), *walk), "won") << "size " << size << " seed " << seed;
    }
}

// The walk is made anew each time it is played, for the solver's output and for each layer of
// a picture that draws it: each time the same letters, in pieces of at most 64 KiB.
TEST(SolverTest, AWalkPlayedAgainGivesTheSameLettersInBoundedPieces) {
  const Maze m = randomMaze(400, 3).maze;
  const Result<WinningWalk> walk = planWalk(m);
  ASSERT_TRUE(walk) << walk.why();
  std::string first, again;
  std::size_t pieces = 0, largest = 0;
  walk->play([&](std::string_view piece) {
    first += piece, ++pieces, largest = std::max(largest, piece.size());
  });
  walk->play([&again](std::string_view piece) { again += piece; });
  EXPECT_EQ(static_cast<std::int64_t>(first.size()), walk->steps());
  EXPECT_EQ(again, first);
  EXPECT_GT(pieces, 1u);
  EXPECT_LE(largest, 65536u);
}

TEST(SolverTest, SaysWhyNoWalkWins) {
  struct Case {
    std::string text;
    std::int64_t all_flags;  // -1: as counted
    std::string reason;
  };
  const Case cases[] = {
      {"+---+---+---+\n"
       "|     B   F |\n"
       "+---+---+   +\n"
       "|           |\n"
       "+---+---+   +\n"
       "|           |\n"
       "+---+---+---+\n",
       -1, "the flag at (0, 2) cannot be reached from (0, 0) without stepping on a bomb"},
      // No bomb anywhere: nothing but walls keeps the player from the flag.
      {"+---+---+\n"
       "|   | F |\n"
       "+---+   +\n"
       "|       |\n"
       "+---+---+\n",
       -1, "the flag at (0, 1) is walled off: no way leads to it from (0, 0)"},
      {"+---+---+---+\n"
       "|     F     |\n"
       "+---+---+---+\n"
       "|   | B   F |\n"
       "+---+   +---+\n"
       "|           |\n"
       "+---+---+---+\n",
       -1, "the flag at (1, 2) is walled off: no way leads to it from (0, 0)"},
      {"+---+---+\n"
       "|     F |\n"
       "+---+---+\n"
       "|       |\n"
       "+---+---+\n",
       0, "the level's flag count is 0 but 1 cell holds a flag, so no game on it ends with a flag"},
      {"+---+---+\n"
       "|     B |\n"
       "+---+   +\n"
       "|       |\n"
       "+---+---+\n",
       -1, "the level holds no flag, so a game on it can end only on a bomb"},
      {"+---+---+\n"
       "| F   F |\n"
       "+---+   +\n"
       "|       |\n"
       "+---+---+\n",
       -1, "the flag on the start cell (0, 0) is lost: the player stands there from the start"},
      {"+---+---+\n"
       "|     F |\n"
       "+---+   +\n"
       "|       |\n"
       "+---+---+\n",
       2, countAboveCells(2)},
      {"+---+---+\n"
       "|     F |\n"
       "+---+   +\n"
       "| F     |\n"
       "+---+---+\n",
       1, countBelowCells(1, 2)},
  };
  for (const Case& c : cases) {
    Maze m = levelFromText(c.text);
    if (c.all_flags >= 0) m.all_flags = c.all_flags;
    const Result<std::string> walk = solveLevel(m);
    EXPECT_FALSE(walk) << c.text;
    EXPECT_EQ(walk.why(), c.reason);
  }
}

}  // namespace
