#include "level_check.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "flag_count_texts.hpp"
#include "level_fixtures.hpp"
#include "solver.hpp"
#include "text_form.hpp"

namespace {

using Lines = std::vector<std::string>;

std::string at(int i, int j) {
  return "the flag at (" + std::to_string(i) + ", " + std::to_string(j) + ")";
}
std::string walledOff(int i, int j) {
  return at(i, j) + " is walled off: no way leads to it from (0, 0)";
}
std::string behindABomb(int i, int j) {
  return at(i, j) + " cannot be reached from (0, 0) without stepping on a bomb";
}
std::string beyond(int i, int j, const std::string& count) {
  return at(i, j) + " lies beyond the last flag: the game ends once " + count +
         " collected, and every way to it from (0, 0) without a bomb collects that many first";
}

TEST(LevelCheckTest, WarnsAboutWhatPlaysOddly) {
  const std::string blocked =
      "+---+---+---+\n"
      "|     B   F |\n"
      "+---+---+   +\n"
      "|   | F     |\n"
      "+---+---+---+\n"
      "|           |\n"
      "+---+---+---+\n";
  struct Case {
    const char* name;
    std::string text;
    std::int64_t all_flags;  // -1: as counted
    Lines warnings;
  };
  const Case cases[] = {
      {"well formed",
       "+---+---+\n"
       "|     F |\n"
       "+---+   +\n"
       "| B     |\n"
       "+---+---+\n",
       -1,
       {}},
      {"more flags counted than cells",
       "+---+---+\n"
       "|     F |\n"
       "+---+   +\n"
       "| B     |\n"
       "+---+---+\n",
       3,
       {countAboveCells(3)}},
      {"fewer flags counted than cells",
       "+---+---+\n"
       "|     F |\n"
       "+   +---+\n"
       "| F     |\n"
       "+---+---+\n",
       1,
       {countBelowCells(1, 2)}},
      {"no flags",
       "+---+---+\n"
       "|     B |\n"
       "+---+   +\n"
       "|       |\n"
       "+---+---+\n",
       -1,
       {std::string(NO_FLAGS)}},
      {"start cell and unusual codes",
       "+---+---+\n"
       "| B  #78|\n"
       "+---+   +\n"
       "| F  #00|\n"
       "+---+---+\n",
       -1,
       {"the start cell (0, 0) holds a bomb, not SPACE: the player stands there from the start, "
        "and it is lost",
        "cell (0, 1) holds the unusual code 0x78: the player can stand on it, and it is neither "
        "flag nor bomb",
        "cell (1, 1) holds the unusual code 0x00: the player can stand on it, and it is neither "
        "flag nor bomb"}},
      {"an unusual code on the start cell",
       "+---+---+\n"
       "|#07  F |\n"
       "+---+   +\n"
       "| B     |\n"
       "+---+---+\n",
       -1,
       {"the start cell (0, 0) holds the unusual code 0x07, not SPACE: the player stands there "
        "from the start, and it is lost"}},
      {"one flag counted for two flag cells, beside an unusual code",
       "+---+---+\n"
       "|    #FF|\n"
       "+---+   +\n"
       "| F   F |\n"
       "+---+---+\n",
       1,
       {countBelowCells(1, 2),
        "cell (0, 1) holds the unusual code 0xff: the player can stand on it, and it is neither "
        "flag nor bomb",
        beyond(1, 0, "1 flag is")}},
      {"a flag on the start cell",
       "+---+---+\n"
       "| F   F |\n"
       "+---+   +\n"
       "|       |\n"
       "+---+---+\n",
       -1,
       {"the start cell (0, 0) holds a flag, not SPACE: the player stands there from the start, "
        "and it is lost"}},
      {"flags behind a bomb", blocked, -1, {behindABomb(0, 2), behindABomb(1, 1)}},
  };
  for (const Case& c : cases) {
    Maze m = levelFromText(c.text);
    if (c.all_flags >= 0) m.all_flags = c.all_flags;
    EXPECT_EQ(levelWarnings(m), c.warnings) << c.name;
  }
}

// A flag no game collects is named with its cause: no way to it at all, only ways over a bomb,
// or only ways that collect the level's flag count first, so that the game has ended.
TEST(LevelCheckTest, NamesWhyAFlagIsNotCollected) {
  struct Case {
    const char* name;
    std::string text;
    std::int64_t all_flags;  // -1: as counted
    Lines uncollected;       // the warnings after the count's, if any
  };
  const std::string closed3 = "|           |\n+---+---+---+\n";
  const std::string closed4 = "|               |\n+---+---+---+---+\n";
  const Case cases[] = {
      {"walled off, with no bomb anywhere",
       "+---+---+\n"
       "|   | F |\n"
       "+---+   +\n"
       "|       |\n"
       "+---+---+\n",
       -1,
       {walledOff(0, 1)}},
      {"walled off in pockets, a bomb elsewhere",
       "+---+---+---+\n"
       "|         B |\n"
       "+---+---+---+\n"
       "|   | F |   |\n"
       "+---+---+   +\n"
       "|         F |\n"
       "+---+---+---+\n",
       -1,
       {walledOff(1, 1), walledOff(2, 2)}},
      {"the only way steps on a bomb",
       "+---+---+\n"
       "|   | B |\n"
       "+   +---+\n"
       "| B   F |\n"
       "+---+---+\n",
       -1,
       {behindABomb(1, 1)}},
      {"a flag on the way to another, the count one",
       "+---+---+---+\n"
       "|     F   F |\n"
       "+---+---+---+\n" +
           closed3 + closed3,
       1,
       {countBelowCells(1, 2), beyond(0, 2, "1 flag is")}},
      {"three in a row, the count two",
       "+---+---+---+---+\n"
       "|     F   F   F |\n"
       "+---+---+---+---+\n" +
           closed4 + closed4 + closed4,
       2,
       {countBelowCells(2, 3), beyond(0, 3, "2 flags are")}},
      // The way round the first flag is over a bomb: every way without one collects it first.
      {"the way round the first flag over a bomb",
       "+---+---+---+\n"
       "|     F   F |\n"
       "+   +---+   +\n"
       "|     B     |\n"
       "+---+---+---+\n" +
           closed3,
       1,
       {countBelowCells(1, 2), beyond(0, 2, "1 flag is")}},
      {"a way round the first flag without a bomb",
       "+---+---+---+\n"
       "|     F   F |\n"
       "+   +---+   +\n"
       "|           |\n"
       "+---+---+---+\n" +
           closed3,
       1,
       {countBelowCells(1, 2)}},
      // The start cell's flag is lost, not collected: only the flag behind the next lies beyond.
      {"a flag on the start cell before two others",
       "+---+---+---+\n"
       "| F   F   F |\n"
       "+---+---+---+\n" +
           closed3 + closed3,
       1,
       {countBelowCells(1, 3),
        "the start cell (0, 0) holds a flag, not SPACE: the player stands there from the start, "
        "and it is lost",
        beyond(0, 2, "1 flag is")}},
      // Collecting never reaches a count of 0: no flag lies beyond it.
      {"flags counted as none",
       "+---+---+---+\n"
       "|     F   F |\n"
       "+---+---+---+\n" +
           closed3 + closed3,
       0,
       {countNone(2)}},
      {"every cause in one level, named row by row",
       "+---+---+---+---+\n"
       "|     F   F | F |\n"
       "+---+   +---+---+\n"
       "| F   B   F     |\n"
       "+---+---+---+---+\n" +
           closed4 + closed4,
       1,
       {countBelowCells(1, 5), beyond(0, 2, "1 flag is"), walledOff(0, 3), behindABomb(1, 0),
        behindABomb(1, 2)}},
  };
  for (const Case& c : cases) {
    Maze m = levelFromText(c.text);
    if (c.all_flags >= 0) m.all_flags = c.all_flags;
    EXPECT_EQ(levelWarnings(m), c.uncollected) << c.name;
  }
}

// A closed 4 x 4 maze whose first `count` cells after the start, row by row, hold code; the others
// are SPACE, and the flag count is the flag cells'.
Maze closedWith(std::uint8_t code, std::size_t count) {
  Maze m = walledMaze(4, 4);
  for (std::size_t k = 0; k < 16; ++k) m.cell[k / 4][k % 4] = k > 0 && k <= count ? code : SPACE;
  m.all_flags = code == FLAG ? static_cast<std::int64_t>(count) : 0;
  return m;
}

// Each kind of cell warning names NAMED_CELLS cells at most, then counts the rest in one line:
// exactly that many are all named, one more is counted in the singular.
TEST(LevelCheckTest, NamesTheFirstCellsAndCountsTheRest) {
  ASSERT_EQ(NAMED_CELLS, 10u);
  const std::string unusual = ": the player can stand on it, and it is neither flag nor bomb";
  struct Case {
    std::uint8_t code;
    std::size_t cells;
    std::string first, tenth, last;  // the first and the tenth cell warning; the line after
  };
  const Case cases[] = {
      {0x00, 9, "cell (0, 1) holds the unusual code 0x00" + unusual, "", ""},
      {0x00, 10, "cell (0, 1) holds the unusual code 0x00" + unusual,
       "cell (2, 2) holds the unusual code 0x00" + unusual, ""},
      {0x00, 11, "cell (0, 1) holds the unusual code 0x00" + unusual,
       "cell (2, 2) holds the unusual code 0x00" + unusual, "1 more cell holds an unusual code"},
      {0x00, 15, "cell (0, 1) holds the unusual code 0x00" + unusual,
       "cell (2, 2) holds the unusual code 0x00" + unusual, "5 more cells hold unusual codes"},
      {FLAG, 10, walledOff(0, 1), walledOff(2, 2), ""},
      {FLAG, 11, walledOff(0, 1), walledOff(2, 2), "1 more flag cannot be collected"},
      {FLAG, 12, walledOff(0, 1), walledOff(2, 2), "2 more flags cannot be collected"},
  };
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.cells) + " cells of code " + std::to_string(c.code);
    Lines warnings = levelWarnings(closedWith(c.code, c.cells));
    if (c.code != FLAG) {
      ASSERT_FALSE(warnings.empty());
      EXPECT_EQ(warnings[0], NO_FLAGS) << name;
      warnings.erase(warnings.begin());
    }
    const std::size_t named = std::min(c.cells, NAMED_CELLS);
    ASSERT_EQ(warnings.size(), named + (c.last.empty() ? 0 : 1)) << name;
    EXPECT_EQ(warnings[0], c.first) << name;
    if (!c.tenth.empty()) {
      EXPECT_EQ(warnings[NAMED_CELLS - 1], c.tenth) << name;
    }
    if (!c.last.empty()) {
      EXPECT_EQ(warnings.back(), c.last) << name;
    }
  }
}

}  // namespace
