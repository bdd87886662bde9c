#include "level_check.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "flag_count_texts.hpp"
#include "level_fixtures.hpp"
#include "solver.hpp"
#include "text_form.hpp"

namespace {

using Lines = std::vector<std::string>;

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
       "+---+   +\n"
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
        "flag nor bomb"}},
      {"a flag on the start cell",
       "+---+---+\n"
       "| F   F |\n"
       "+---+   +\n"
       "|       |\n"
       "+---+---+\n",
       -1,
       {"the start cell (0, 0) holds a flag, not SPACE: the player stands there from the start, "
        "and it is lost"}},
      {"flags behind a bomb",
       blocked,
       -1,
       {"the flag at (0, 2) cannot be reached from (0, 0) without stepping on a bomb",
        "the flag at (1, 1) cannot be reached from (0, 0) without stepping on a bomb"}},
  };
  for (const Case& c : cases) {
    Maze m = levelFromText(c.text);
    if (c.all_flags >= 0) m.all_flags = c.all_flags;
    EXPECT_EQ(levelWarnings(m), c.warnings) << c.name;
  }
}

TEST(LevelCheckTest, NamesTheFirstCellsAndCountsTheRest) {
  // Uncarved cells, code 0, everywhere but the start.
  Maze m = walledMaze(4, 4);
  m.cell[0][0] = SPACE;
  const Lines warnings = levelWarnings(m);
  ASSERT_EQ(warnings.size(), 1 + NAMED_CELLS + 1);
  EXPECT_EQ(warnings[0], NO_FLAGS);
  EXPECT_EQ(warnings[1],
            "cell (0, 1) holds the unusual code 0x00: the player can stand on it, and it is "
            "neither flag nor bomb");
  EXPECT_EQ(warnings.back(), "5 more cells hold unusual codes");
}

}  // namespace
