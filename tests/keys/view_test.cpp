// What key play draws: the board position by position, and the viewport that follows the player
// through a maze larger than the window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <curses.h>

#include <cstdio>

#include "board_cells.hpp"
#include "carving.hpp"
#include "level_fixtures.hpp"
#include "maze.hpp"
#include "memory_screen.hpp"
#include "viewport.hpp"
#include "walk_taken.hpp"

namespace {

// What the board shows at a position, as text: the ASCII board's own characters, and the line
// drawing of the C locale (the terminal's alternate characters) as UTF-8 box drawing.
std::string shownAs(const cchar_t& c) {
  wchar_t text[CCHARW_MAX + 1] = {};
  attr_t attr = 0;
  short pair = 0;
  getcchar(&c, text, &attr, &pair, nullptr);
  if ((attr & A_ALTCHARSET) == 0) return std::string(1, static_cast<char>(text[0]));
  constexpr std::pair<char, const char*> BOX[] = {{'q', "─"}, {'x', "│"}, {'l', "┌"}, {'k', "┐"},
                                                  {'m', "└"}, {'j', "┘"}, {'t', "├"}, {'u', "┤"},
                                                  {'w', "┬"}, {'v', "┴"}, {'n', "┼"}};
  for (const auto& [letter, box] : BOX)
    if (text[0] == static_cast<wchar_t>(letter)) return box;
  return "?";
}

// The whole board of m, position by position, line ends added; the trail, which the line
// dialogue does not draw, left out.
std::string boardOf(const Maze& m, const Look& look, const WalkTaken& walk) {
  const BoardCells cells(look);
  std::string out;
  for (std::int64_t line = 0; line < 2 * m.rows + 1; ++line) {
    for (std::int64_t column = 0; column < 4 * m.cols + 1; ++column) {
      const std::string shown = shownAs(cells.at(m, walk, false, line, column));
      out += shown == "." ? " " : shown;
    }
    out += '\n';
  }
  return out;
}

// ncurses started on a screen in memory, for its line-drawing characters.
class BoardCellsTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(screen_.started()); }
  MemoryScreen screen_;
};

// With ASCII walls, the board is the line dialogue's drawing, character by character, wherever
// the player stands.
TEST_F(BoardCellsTest, TheAsciiBoardIsTheGamesOwnDrawing) {
  for (const std::int64_t side : {1, 2, 3, 7, 16}) {
    for (const std::int64_t seed : {1, 2, 3}) {
      Maze m = randomMaze(side, seed).maze;
      const WalkTaken none(side, side);
      m.cell[0][0] = PLAYER;
      EXPECT_EQ(boardOf(m, Look{}, none), m.String()) << side << " " << seed;
      m.cell[0][0] = SPACE;
      m.cell[side - 1][side / 2] = PLAYER;
      EXPECT_EQ(boardOf(m, Look{}, none), m.String()) << side << " " << seed;
    }
  }
}

TEST_F(BoardCellsTest, BordersAreClosedWhateverTheirBytesHold) {
  Maze m = walledMaze(2, 2);
  m.hor[0][1] = 0;
  m.ver[1][0] = 0;
  m.hor[1][1] = 0;
  EXPECT_EQ(boardOf(m, Look{}, WalkTaken(2, 2)), m.String());
}

// Every corner gets the junction of the walls that meet there: corners, tees, crosses, the ends
// of walls and corners where no wall meets.
TEST_F(BoardCellsTest, EveryCornerJoinsTheWallsThatMeetThere) {
  const Maze m = levelFromText(
      "+---+---+---+---+\n"
      "|   |       |   |\n"
      "+   +---+   +   +\n"
      "|       |       |\n"
      "+---+   +---+---+\n"
      "|           |   |\n"
      "+   +---+   +   +\n"
      "|   |           |\n"
      "+---+---+---+---+\n");
  Look lines;
  lines.walls = Walls::Lines;
  EXPECT_EQ(boardOf(m, lines, WalkTaken(4, 4)),
            "┌───┬───────┬───┐\n"
            "│   │       │   │\n"
            "│   └───┐   │   │\n"
            "│       │       │\n"
            "├────   └───┬───┤\n"
            "│           │   │\n"
            "│   ┌────   │   │\n"
            "│   │           │\n"
            "└───┴───────────┘\n");
  EXPECT_EQ(boardOf(walledMaze(2, 2), lines, WalkTaken(2, 2)),
            "┌───┬───┐\n"
            "│   │   │\n"
            "├───┼───┤\n"
            "│   │   │\n"
            "└───┴───┘\n");
}

// A maze whose player is put where a test wants it: the viewport reads only the size and the
// position.
struct Board {
  Maze m;
  Viewport view;
  void at(std::int64_t i, std::int64_t j) {
    m.position_i = i;
    m.position_j = j;
  }
};

bool shows(const Viewport& v, std::int64_t line, std::int64_t column) {
  return line >= v.top && line < v.top + v.lines && column >= v.left && column < v.left + v.columns;
}

TEST(KeyPlayViewportTest, ADrawingThatFitsIsShownFromItsCorner) {
  Board b{walledMaze(5, 5), {6, 8, 23, 80}};
  b.at(4, 4);
  EXPECT_EQ(followPlayer(b.view, b.m), (Viewport{0, 0, 23, 80}));
}

// Walks the player along one row and then one column of a 200 x 200 maze, both ways, in a window
// of 23 x 80: the view keeps the player a few cells from its edges, jumps about half a window
// when it moves, and leaves most steps alone.
TEST(KeyPlayViewportTest, FollowsThePlayerByJumpsOfAboutHalfAWindow) {
  Board b{walledMaze(200, 200), {0, 0, 23, 80}};
  std::vector<std::pair<std::int64_t, std::int64_t>> walk;
  for (std::int64_t j = 0; j < 200; ++j) walk.emplace_back(100, j);
  for (std::int64_t i = 0; i < 200; ++i) walk.emplace_back(i, 199);
  for (std::int64_t j = 199; j >= 0; --j) walk.emplace_back(199, j);
  for (std::int64_t i = 199; i >= 0; --i) walk.emplace_back(i, 0);
  int moves = 0;
  for (const auto& [i, j] : walk) {
    b.at(i, j);
    const Viewport next = followPlayer(b.view, b.m);
    const std::int64_t line = markLine(i), column = markColumn(j);
    ASSERT_TRUE(shows(next, line, column)) << i << " " << j;
    // Room around the player, unless the drawing ends there.
    if (next.top > 0) {
      EXPECT_GE(line - next.top, 4) << i << " " << j;
    }
    if (next.top + next.lines < 401) {
      EXPECT_GE(next.top + next.lines - line, 4) << i << " " << j;
    }
    if (next.left > 0) {
      EXPECT_GE(column - next.left, 8) << i << " " << j;
    }
    if (next.left + next.columns < 801) {
      EXPECT_GE(next.left + next.columns - column, 8) << i << " " << j;
    }
    if (next != b.view) {
      ++moves;
      const std::int64_t jump = std::abs(next.top - b.view.top) + std::abs(next.left - b.view.left);
      const bool atAnEnd =
          next.top == 0 || next.left == 0 || next.top == 401 - 23 || next.left == 801 - 80;
      if (!atAnEnd) {
        const std::int64_t half = next.top != b.view.top ? 23 / 2 : 80 / 2;
        EXPECT_GE(jump, half - 4) << i << " " << j;
        EXPECT_LE(jump, half + 4) << i << " " << j;
      }
    }
    b.view = next;
  }
  // 800 steps, each axis crossed twice: most steps leave the view where it was.
  EXPECT_GT(moves, 10);
  EXPECT_LT(moves * 5, static_cast<int>(walk.size()));
}

TEST(KeyPlayViewportTest, AResizedWindowStillShowsThePlayer) {
  Board b{walledMaze(100, 100), {0, 0, 23, 80}};
  b.at(60, 70);
  b.view = followPlayer(b.view, b.m);
  for (const auto& [lines, columns] :
       {std::pair{10, 30}, {3, 5}, {1, 1}, {60, 200}, {201, 401}, {23, 80}}) {
    b.view.lines = lines;
    b.view.columns = columns;
    b.view = followPlayer(b.view, b.m);
    EXPECT_TRUE(shows(b.view, markLine(60), markColumn(70))) << lines << " x " << columns;
    EXPECT_GE(b.view.top, 0);
    EXPECT_LE(b.view.top + b.view.lines, std::max<std::int64_t>(201, lines));
  }
}

}  // namespace
