#include "text_form.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "carving.hpp"
#include "level_file.hpp"
#include "level_fixtures.hpp"
#include "sanitizer.hpp"

namespace {

Result<Maze> parse(const std::string& text) {
  std::istringstream in(text);
  return parseLevelText(in, "t.txt");
}

std::string print(const Maze& m) {
  std::ostringstream out;
  writeLevelText(m, out);
  return out.str();
}

// Every mark the text form knows, a loop, and walls inside and on the border.
const std::string SAMPLE =
    "+---+---+---+\n"
    "|     F |#00|\n"
    "+---+   +   +\n"
    "| B      #ff|\n"
    "+   +---+   +\n"
    "|#59  F     |\n"
    "+---+---+---+\n";

TEST(TextFormTest, ReadsEveryMarkAndWall) {
  const Result<Maze> level = parse(SAMPLE);
  ASSERT_TRUE(level) << level.why();
  const Maze& m = *level;
  ASSERT_EQ(m.rows, 3);
  ASSERT_EQ(m.cols, 3);
  const std::uint8_t codes[3][3] = {{SPACE, FLAG, 0x00}, {BOMB, SPACE, 0xFF}, {'Y', FLAG, SPACE}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(m.cell[i][j], codes[i][j]) << i << "," << j;
  EXPECT_EQ(m.all_flags, 2);
  // Openings are stored as 0, the byte carving writes.
  EXPECT_EQ(m.hor[1][1], 0);
  EXPECT_EQ(m.hor[1][0], HOR_WALL);
  EXPECT_EQ(m.ver[0][1], 0);
  EXPECT_EQ(m.ver[0][2], VER_WALL);
  EXPECT_EQ(m.calcExits(0, 2), 4);  // open only at the bottom
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(m.hor[0][k], HOR_WALL);
    EXPECT_EQ(m.ver[k][0], VER_WALL);
  }
}

TEST(TextFormTest, PrintThenParseGivesTheSameLevel) {
  const Result<Maze> sample = parse(SAMPLE);
  ASSERT_TRUE(sample) << sample.why();
  EXPECT_EQ(print(*sample), SAMPLE);
  for (const std::int64_t size : {1, 2, 7, 40}) {
    testing::internal::CaptureStderr();
    const Maze random = randomMaze(size, 1000 + size).maze;
    testing::internal::GetCapturedStderr();
    const Result<Maze> back = parse(print(random));
    ASSERT_TRUE(back) << back.why();
    EXPECT_EQ(planes(*back), planes(random)) << size;
    EXPECT_EQ(back->all_flags, random.all_flags) << size;
  }
}

TEST(TextFormTest, CellCodesInEitherCaseOfHexadecimal) {
  const std::pair<std::string, std::uint8_t> cases[] = {
      {"#0A", 0x0A}, {"#a0", 0xA0}, {"#AF", 0xAF}, {"#Fe", 0xFE}, {"#bC", 0xBC}, {"#9D", 0x9D},
  };
  for (const auto& [mark, code] : cases) {
    const Result<Maze> level = parse("+---+\n|" + mark + "|\n+---+\n");
    ASSERT_TRUE(level) << mark << ": " << level.why();
    EXPECT_EQ(level->cell[0][0], code) << mark;
  }
}

// The text of an n x n maze made line by line as it is read, so that the largest side costs no
// 128 MiB of text: every wall closed, every cell empty but the last, which holds a flag.
class ClosedMazeText : public std::streambuf {
 public:
  explicit ClosedMazeText(std::size_t n) : lines_(2 * n + 1) {
    for (std::size_t j = 0; j < n; ++j) {
      wall_ += "+---";
      cells_ += "|   ";
    }
    wall_ += "+\n";
    cells_ += "|\n";
    last_ = cells_;
    last_.replace(last_.size() - 4, 1, "F");
  }

 protected:
  int_type underflow() override {
    if (line_ == lines_) return traits_type::eof();
    std::string& text = line_ % 2 == 0 ? wall_ : line_ + 2 == lines_ ? last_ : cells_;
    ++line_;
    setg(text.data(), text.data(), text.data() + text.size());
    return traits_type::to_int_type(text[0]);
  }

 private:
  std::string wall_, cells_, last_;
  std::size_t lines_, line_ = 0;
};

TEST(TextFormTest, ReadsAMazeOfTheLargestSide) {
#ifdef UNDER_ADDRESS_SANITIZER
  // 128 MiB of text a byte at a time takes seconds under the sanitizers; the line of the largest
  // width is read there by MalformedSourcesNameLineAndColumn.
  GTEST_SKIP() << "too slow under the sanitizers";
#endif
  ClosedMazeText text(MAX_LEVEL_SIDE);
  std::istream in(&text);
  const Result<Maze> level = parseLevelText(in, "big.txt");
  ASSERT_TRUE(level) << level.why();
  const Maze& m = *level;
  EXPECT_EQ(m.rows, MAX_LEVEL_SIDE);
  EXPECT_EQ(m.cols, MAX_LEVEL_SIDE);
  EXPECT_EQ(m.all_flags, 1);
  EXPECT_EQ(m.cell[MAX_LEVEL_SIDE - 1][MAX_LEVEL_SIDE - 1], FLAG);
  EXPECT_EQ(m.cell[MAX_LEVEL_SIDE - 1][MAX_LEVEL_SIDE - 2], SPACE);
}

TEST(TextFormTest, CommentsBlankLinesAndCarriageReturnsAroundTheMaze) {
  std::string crlf;
  for (const char c : SAMPLE) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const std::string wrapped = "# a note\n\n  \n" + SAMPLE + "\n# after\n";
  for (const std::string& text : {crlf, wrapped}) {
    const Result<Maze> level = parse(text);
    ASSERT_TRUE(level) << level.why();
    EXPECT_EQ(planes(*level), planes(*parse(SAMPLE)));
  }
}

// What an author's hand most often gets wrong, named where it is: a mark beside the middle of
// its cell, a tab for blanks, a line too short or too long, a mark the form does not know.
TEST(TextFormTest, SlipsOfTheAuthorAreNamedWhereTheyAre) {
  const std::string top = "+---+---+\n";
  const std::string rest = "|       |\n" + top;
  const std::string flag_out =
      "the mark 'F' is out of its column: it goes in the middle of a "
      "cell, as ' F '";
  const std::string bomb_out =
      "the mark 'B' is out of its column: it goes in the middle of a "
      "cell, as ' B '";
  const std::string tab =
      "a tab: the text form lines its columns up with blanks, one character "
      "a column";
  const std::string short_line =
      " characters long, and every line of the maze is 9 characters "
      "wide, as its top line";
  struct Case {
    const char* name;
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"a flag at the right of its cell", top + "|  F    |\n" + top + rest,
       "t.txt:2:4: " + flag_out},
      {"a flag at the left of its cell", top + "|   |F  |\n" + top + rest,
       "t.txt:2:6: " + flag_out},
      {"a bomb at the right of the last cell", top + "|      B|\n" + top + rest,
       "t.txt:2:8: " + bomb_out},
      {"a flag in a wall's column", top + "|   F   |\n" + top + rest, "t.txt:2:5: " + flag_out},
      {"a flag one column late, the line one longer", top + "|      F |\n" + top + rest,
       "t.txt:2:8: " + flag_out + "; the line is 10 characters long, not 9"},
      {"a flag one column early, the line one shorter", top + "|  F   |\n" + top + rest,
       "t.txt:2:4: " + flag_out + "; the line is 8 characters long, not 9"},
      {"a wall two columns early, the line two shorter", top + "|     |\n" + top + rest,
       "t.txt:2:7: the wall '|' is out of its column: walls stand at the cells' edges, every "
       "fourth column; the line is 7 characters long, not 9"},
      {"a corner one column early", top + "|       |\n+---+--+\n" + rest,
       "t.txt:3:8: the corner '+' is out of its column: corners stand at the cells' edges, every "
       "fourth column; the line is 8 characters long, not 9"},
      {"a code mark one column late", top + "| #0a   |\n" + top + rest,
       "t.txt:2:3: the code mark is out of its column: '#hh' fills the cell, from its first "
       "column"},
      {"two marks in one cell", top + "| FB    |\n" + top + rest,
       "t.txt:2:4: unexpected 'B' after the mark 'F': a cell holds one mark, in its middle"},
      {"a tab for the blanks of a cell", top + "|\t|     |\n" + top + rest, "t.txt:2:2: " + tab},
      {"a tab after the marks", top + "| F     |\t\n" + top + rest, "t.txt:2:10: " + tab},
      {"a tab in a wall line", top + "|       |\n+---+\t+\n" + rest, "t.txt:3:6: " + tab},
      {"a tab before the top line", "\t" + top + rest + rest, "t.txt:1:1: " + tab},
      {"a short line", top + "|   |\n" + top + rest,
       "t.txt:2:6: the line ends early: it is 5" + short_line},
      {"a short wall line", top + "|       |\n+---+\n" + rest,
       "t.txt:3:6: the line ends early: it is 5" + short_line},
      {"an empty line in the maze", top + "\n" + top + rest,
       "t.txt:2:1: the line ends early: it is 0" + short_line},
      {"an unknown mark", top + "| X     |\n" + top + rest,
       "t.txt:2:3: unknown cell mark 'X': a cell holds ' F ' (flag), ' B ' (bomb), three blanks "
       "(nothing) or '#hh' (a code in hex)"},
      {"a flag in lower case", top + "|     f |\n" + top + rest,
       "t.txt:2:7: unknown cell mark 'f': a cell holds ' F ' (flag), ' B ' (bomb), three blanks "
       "(nothing) or '#hh' (a code in hex)"},
      {"the maze indented", "  " + top + rest + rest,
       "t.txt:1:1: the maze starts in the first column: no blanks before its top line"},
  };
  for (const Case& c : cases) {
    const Result<Maze> level = parse(c.text);
    EXPECT_FALSE(level) << c.name;
    EXPECT_EQ(level.why(), c.error) << c.name;
  }
}

// A comment is one line whatever its length, also past the widest line a maze may have.
TEST(TextFormTest, CommentsOfAnyLength) {
  const std::string note = "# " + std::string(4 * MAX_LEVEL_SIDE + 100, 'n') + "\n";
  const Result<Maze> level = parse(note + SAMPLE + note);
  ASSERT_TRUE(level) << level.why();
  EXPECT_EQ(planes(*level), planes(*parse(SAMPLE)));
  EXPECT_EQ(parse(note + "x\n").why(),
            "t.txt:2:1: expected the top line of the maze, such as '+---+---+', not 'x'");
}

TEST(TextFormTest, MalformedSourcesNameLineAndColumn) {
  std::string widestTop = "+";
  for (int j = 0; j < MAX_LEVEL_SIDE; ++j) widestTop += "---+";
  widestTop += "\n";
  const std::string top = "+---+\n";
  const std::string cell = "|   |\n";
  const std::string two = "+---+---+\n";
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"", "t.txt:1:1: no maze: expected a top line such as '+---+---+'"},
      {"# only a note\n", "t.txt:2:1: no maze: expected a top line such as '+---+---+'"},
      {"hello\n", "t.txt:1:1: expected the top line of the maze, such as '+---+---+', not 'h'"},
      {"+---+--\n",
       "t.txt:1:8: the top line of a maze n cells wide has 4n+1 characters, this one 7"},
      {widestTop,
       "t.txt:2:1: the maze ends early: a level is square, and a 4096 x 4096 maze has 8193 lines, "
       "this one 1"},
      {"+" + std::string(4 * 4097, '-') + "\n",
       "t.txt:1:16386: the maze is wider than 4096 cells, the largest side a level may have"},
      {"+ - +\n" + cell + top, "t.txt:1:2: expected '---': the border is closed"},
      {"+---*---+\n", "t.txt:1:5: expected '+', a corner, not '*'"},
      {top + "    |\n" + top, "t.txt:2:1: expected '|': the border is closed, not ' '"},
      {top + "|    \n" + top, "t.txt:2:5: expected '|': the border is closed, not ' '"},
      {top + "| Q |\n" + top,
       "t.txt:2:3: unknown cell mark 'Q': a cell holds ' F ' (flag), ' B ' (bomb), three blanks "
       "(nothing) or '#hh' (a code in hex)"},
      {top + "|f  |\n" + top,
       "t.txt:2:2: unknown cell mark 'f': a cell holds ' F ' (flag), ' B ' "
       "(bomb), three blanks (nothing) or '#hh' (a code in hex)"},
      {top + "|#g0|\n" + top, "t.txt:2:3: expected a hexadecimal digit after '#'"},
      {top + "|#0z|\n" + top, "t.txt:2:4: expected a second hexadecimal digit after '#'"},
      // The characters just outside the digits and letters, in ASCII order.
      {top + "|#/0|\n" + top, "t.txt:2:3: expected a hexadecimal digit after '#'"},
      {top + "|#:0|\n" + top, "t.txt:2:3: expected a hexadecimal digit after '#'"},
      {top + "|#@0|\n" + top, "t.txt:2:3: expected a hexadecimal digit after '#'"},
      {top + "|#0G|\n" + top, "t.txt:2:4: expected a second hexadecimal digit after '#'"},
      {top + "|#0`|\n" + top, "t.txt:2:4: expected a second hexadecimal digit after '#'"},
      {top + "|   | x\n" + top,
       "t.txt:2:6: the line goes on past the right border: every line of the maze is 5 "
       "characters wide, as its top line"},
      {top + cell + "+   +\n", "t.txt:3:2: expected '---': the border is closed"},
      {two + "|   x   |\n", "t.txt:2:5: expected '|' (a wall) or a blank (an opening), not 'x'"},
      {two + "|       |\n+---+ - +\n",
       "t.txt:3:7: expected '---' (a wall) or three blanks (an opening)"},
      {two + "|   |   |\n",
       "t.txt:3:1: the maze ends early: a level is square, and a 2 x 2 maze has 5 lines, this one "
       "2"},
      {top + "# note\n" + top,
       "t.txt:2:1: a comment inside the maze; comments go before or after it"},
      {top + cell + top + cell + top,
       "t.txt:4:1: the maze goes on below its bottom line: a level is square, and a 1 x 1 maze "
       "has 3 lines"},
      {top + cell + top + "F\n",
       "t.txt:4:1: unexpected text after the maze; comment lines start with '#'"},
  };
  for (const Case& c : cases) {
    const Result<Maze> level = parse(c.text);
    EXPECT_FALSE(level) << c.error;
    EXPECT_EQ(level.why(), c.error);
  }
}

}  // namespace
