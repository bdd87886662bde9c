// Key play's screens on a screen that ncurses keeps in memory (its output goes to /dev/null): what
// each key leaves on the screen, read back cell by cell.
#include <curses.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "carving.hpp"
#include "drawing.hpp"
#include "level_fixtures.hpp"
#include "screens.hpp"
#include "solver.hpp"

namespace {

constexpr Look LOOK{A_REVERSE, A_BOLD};

class KeyPlayScreenTest : public testing::Test {
 protected:
  void SetUp() override {
    out_ = std::fopen("/dev/null", "w");
    in_ = std::fopen("/dev/null", "r");
    screen_ = newterm("xterm-256color", out_, in_);
    ASSERT_NE(screen_, nullptr);
    resizeterm(24, 80);
  }
  void TearDown() override {
    endwin();
    delscreen(screen_);
    std::fclose(out_);
    std::fclose(in_);
  }

  // Screen line y without its trailing blanks.
  static std::string line(int y) {
    std::vector<char> text(static_cast<std::size_t>(COLS) + 1);
    mvwinnstr(stdscr, y, 0, text.data(), COLS);
    return withoutTrailingBlanks(text.data());
  }
  static std::string withoutTrailingBlanks(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  static std::string screenText() {
    std::string all;
    for (int y = 0; y < LINES; ++y) all += line(y) + "\n";
    return all;
  }

  // What the board must show: the drawing from the viewport's corner, line by line, and the
  // player highlighted.
  static void expectBoardShows(const KeyPlayScreens& screens, const std::string& where) {
    const Maze& m = screens.game()->maze();
    const Viewport& v = screens.board().viewport();
    std::vector<char> piece(static_cast<std::size_t>(v.columns));
    DrawingWindow window;
    std::string shown, drawn;
    for (std::int64_t y = 0; y < v.lines; ++y) {
      window.piece(m, v.top + y, v.left, piece);
      drawn += withoutTrailingBlanks(std::string(piece.begin(), piece.end())) + "\n";
      shown += line(static_cast<int>(y)) + "\n";
    }
    ASSERT_EQ(shown, drawn) << where;
    const int py = static_cast<int>(markLine(m.position_i) - v.top);
    const int px = static_cast<int>(markColumn(m.position_j) - v.left);
    const chtype mark = mvwinch(stdscr, py, px);
    ASSERT_EQ(mark & A_CHARTEXT, chtype{'Y'}) << where;
    ASSERT_EQ(mark & A_REVERSE, chtype{A_REVERSE}) << "the player is highlighted " << where;
  }

  // Key play straight into a game on m, with the load line of its level, drawn.
  static KeyPlayScreens playing(Maze m, std::string load_line = "") {
    KeyPlayScreens screens(stdscr, LOOK, StartedGame{Game(std::move(m)), std::move(load_line), ""});
    screens.draw();
    return screens;
  }

  static int arrow(char letter) {
    switch (letter) {
      case 'w':
        return KEY_UP;
      case 's':
        return KEY_DOWN;
      case 'a':
        return KEY_LEFT;
      default:
        return KEY_RIGHT;
    }
  }

  FILE* out_ = nullptr;
  FILE* in_ = nullptr;
  SCREEN* screen_ = nullptr;
};

// A random 60 x 60 level won with the arrow keys: after every step the screen is the drawing
// around the player, and the viewport has moved only now and then.
TEST_F(KeyPlayScreenTest, TheViewportFollowsThePlayerThroughALargeMaze) {
  RandomLevel level = randomMaze(60, 1);
  const Result<std::string> walk = solveLevel(level.maze);
  ASSERT_TRUE(walk) << walk.why();
  KeyPlayScreens screens = playing(std::move(level.maze));
  expectBoardShows(screens, "at the start");
  int moved = 0;
  Viewport last = screens.board().viewport();
  for (std::size_t k = 0; k + 1 < walk->size(); ++k) {
    screens.key(arrow((*walk)[k]));
    if (screens.board().viewport() != last) ++moved;
    last = screens.board().viewport();
    // Every step at first, then every 5th, to keep the test quick.
    if (k < 1000 || k % 5 == 0) {
      ASSERT_NO_FATAL_FAILURE(expectBoardShows(screens, "after step " + std::to_string(k)));
    }
  }
  EXPECT_GT(moved, 0);
  EXPECT_LT(moved * 5, static_cast<int>(walk->size()));
  screens.key(arrow(walk->back()));
  EXPECT_TRUE(line(LINES - 2).starts_with("The Game is over: Flag!  You have successfully"))
      << screenText();
  EXPECT_TRUE(line(LINES - 1).ends_with("}  (press a key)")) << screenText();
  EXPECT_FALSE(screens.done()) << "the outcome stays until a key is pressed";
  screens.key('x');
  EXPECT_TRUE(screens.done());
  EXPECT_TRUE(screens.farewell().out.starts_with("The Game is over: Flag!  You have"));
  EXPECT_TRUE(screens.farewell().out.ends_with("}\n"));
  EXPECT_EQ(screens.farewell().status, 0);
}

TEST_F(KeyPlayScreenTest, AResizeRedrawsAroundThePlayer) {
  RandomLevel level = randomMaze(100, 3);
  const Result<std::string> walk = solveLevel(level.maze);
  ASSERT_TRUE(walk) << walk.why();
  KeyPlayScreens screens = playing(std::move(level.maze));
  for (std::size_t k = 0; k < walk->size() / 2; ++k) screens.key((*walk)[k]);
  for (const auto& [lines, columns] : {std::pair{12, 40}, {50, 160}, {5, 9}, {24, 80}}) {
    resizeterm(lines, columns);
    screens.draw();
    const std::string where = std::to_string(lines) + " x " + std::to_string(columns);
    ASSERT_NO_FATAL_FAILURE(expectBoardShows(screens, where));
    if (columns >= 40) {
      EXPECT_TRUE(line(lines - 1).starts_with("Current flags count: ")) << where;
    }
  }
}

// After every jump of the view (a step that moves it, a resize, the outcome's taller status),
// at odd and even window sizes, the view starts on a cell's top-left corner: wall lines stay at
// the top and cells stay whole at the left. Only where it meets the drawing's far end may it
// start elsewhere, so as to show that end and nothing beyond it.
TEST_F(KeyPlayScreenTest, TheViewStartsOnACellBoundaryAfterEveryJump) {
  constexpr std::int64_t SIDE = 40;
  Maze m = corridorLevel(SIDE);
  m.cell[SIDE - 1][0] = BOMB;
  std::string walk = std::string(SIDE - 1, 'd') + std::string(SIDE - 1, 's') +
                     std::string(SIDE - 1, 'w') + std::string(SIDE - 1, 'a');
  walk += std::string(SIDE - 1, 's');  // down the first column, onto the bomb
  const std::pair<int, int> sizes[] = {{23, 79}, {24, 81}, {9, 13},   {10, 14}, {5, 7},
                                       {4, 6},   {3, 5},   {17, 101}, {30, 50}};
  KeyPlayScreens screens = playing(std::move(m));
  auto expectOnACell = [&](const std::string& where) {
    const Viewport& v = screens.board().viewport();
    const std::int64_t lines = 2 * SIDE + 1, columns = 4 * SIDE + 1;
    if (lines > v.lines && v.top != lines - v.lines) {
      EXPECT_EQ(v.top % 2, 0) << where << ", top " << v.top << " of a view " << v.lines;
    }
    if (columns > v.columns && v.left != columns - v.columns) {
      EXPECT_EQ(v.left % 4, 0) << where << ", left " << v.left << " of a view " << v.columns;
    }
  };
  for (std::size_t k = 0; k < walk.size(); ++k) {
    // A new size every seven steps, from wherever the view has got to.
    if (k % 7 == 0) {
      const auto [lines, columns] = sizes[k / 7 % std::size(sizes)];
      resizeterm(lines, columns);
      screens.draw();
      expectOnACell("resized to " + std::to_string(lines) + " x " + std::to_string(columns) +
                    " at step " + std::to_string(k));
    }
    screens.key(arrow(walk[k]));
    expectOnACell("after step " + std::to_string(k));
  }
  ASSERT_FALSE(screens.done());
  EXPECT_TRUE(screenText().find("The Game is over: boom") != std::string::npos) << screenText();
}

// The status line after each kind of step.
TEST_F(KeyPlayScreenTest, TheStatusLineCountsFlagsAndSaysWhatHappened) {
  const std::string text =
      "+---+---+---+\n"
      "|         F |\n"
      "+   +---+---+\n"
      "| B   F     |\n"
      "+---+---+---+\n"
      "|           |\n"
      "+---+---+---+\n";
  const struct {
    int key;
    std::string status;
  } steps[] = {
      {'w', "Current flags count: 0/2  Sorry, can't move upper."},
      {KEY_LEFT, "Current flags count: 0/2  Sorry, can't move left."},
      {'x', "Current flags count: 0/2  Sorry, can't move left."},  // not a step: nothing changes
      {KEY_RIGHT, "Current flags count: 0/2"},
      {'d', "Current flags count: 1/2  you found a flag"},
      {'s', "Current flags count: 1/2  Sorry, can't move down."},
  };
  Maze m = levelFromText(text);
  KeyPlayScreens screens = playing(std::move(m));
  EXPECT_EQ(line(LINES - 1), "Current flags count: 0/2  arrow keys or w/a/s/d move, q leaves");
  for (const auto& step : steps) {
    screens.key(step.key);
    EXPECT_EQ(line(LINES - 1), step.status) << screenText();
  }
  screens.key('q');
  EXPECT_TRUE(screens.done());
  EXPECT_EQ(screens.farewell().out, "");
  EXPECT_EQ(screens.farewell().status, 0);
}

TEST_F(KeyPlayScreenTest, ABombEndsTheGameOnScreenAndAgainAfterwards) {
  Maze m = levelFromText(
      "+---+---+\n"
      "|   | F |\n"
      "+   +   +\n"
      "| B     |\n"
      "+---+---+\n");
  KeyPlayScreens screens = playing(std::move(m));
  screens.key(KEY_DOWN);
  const std::string outcome = "The Game is over: boom . You have found a bomb";
  EXPECT_EQ(line(LINES - 1), outcome + "  (press a key)");
  EXPECT_EQ(mvwinch(stdscr, LINES - 1, 0) & A_BOLD, chtype{A_BOLD});
  screens.key(' ');
  EXPECT_EQ(screens.farewell().out, outcome + "\n");
}

TEST_F(KeyPlayScreenTest, TheStartQuestionAndTheMenuTakeSingleKeys) {
  std::vector<std::string> asked;
  auto choose = [&asked](const GameStart& start) -> Result<StartedGame> {
    const std::string file = std::get<LevelStart>(start).file;
    asked.push_back(file);
    if (file == "level2.lvl") return Failure{"open level2.lvl: No such file or directory"};
    return StartedGame{Game(corridorLevel(3)), "3 3 1", ""};
  };
  {
    KeyPlayScreens screens(stdscr, LOOK, choose);
    screens.draw();
    EXPECT_NE(screenText().find("< Would you like to play a trapwalk game? >"), std::string::npos);
    screens.key('Y');
    EXPECT_NE(screenText().find("> (y/N)\nInvalid answer"), std::string::npos) << screenText();
    screens.key('y');
    EXPECT_NE(screenText().find("Choose game:"), std::string::npos) << screenText();
    EXPECT_EQ(screenText().find("Invalid answer"), std::string::npos) << screenText();
    screens.key('5');
    EXPECT_NE(screenText().find("4) Flag level\n>\nInvalid answer"), std::string::npos)
        << screenText();
    screens.key('3');
    EXPECT_EQ(asked, std::vector<std::string>{"level1.lvl"});
    EXPECT_EQ(line(0), "+---+---+---+");
    EXPECT_EQ(line(1), "| Y         |");
    // The level's load line, as the line dialogue prints it before the game, then the hint.
    EXPECT_NE(line(LINES - 1).find("  3 3 1  arrow keys or w/a/s/d move, q leaves"),
              std::string::npos)
        << line(LINES - 1);
  }
  {
    KeyPlayScreens screens(stdscr, LOOK, choose);
    screens.key('y');
    screens.key('4');
    EXPECT_TRUE(screens.done());
    EXPECT_EQ(screens.farewell().status, 2);
    EXPECT_EQ(screens.farewell().err, "open level2.lvl: No such file or directory\n");
  }
  for (const auto& [key, out] : {std::pair{'N', "Bye!\n"}, std::pair{'q', ""}}) {
    KeyPlayScreens screens(stdscr, LOOK, choose);
    screens.key(key);
    EXPECT_TRUE(screens.done());
    EXPECT_EQ(screens.farewell().out, out);
    EXPECT_EQ(screens.farewell().status, 0);
  }
}

// At 80 columns the rules, and at any width the flag message, break between words.
TEST_F(KeyPlayScreenTest, LongTextsBreakBetweenWords) {
  KeyPlayScreens menu(
      stdscr, LOOK, [](const GameStart&) -> Result<StartedGame> { return Failure{"not played"}; });
  menu.key('y');
  const std::string rules =
      "Rules: During the game you should find all the flags and ignore bombs. When you find all "
      "the flags, you will get secret flag for the task. Warning! All the flags are fake except "
      "one which you will get only after Game 4 (Flag level).";
  EXPECT_EQ(line(0) + " " + line(1) + " " + line(2), rules) << screenText();
  EXPECT_EQ(line(3), "Choose game:");

  const std::string flag_level =
      "+---+---+\n"
      "|     F |\n"
      "+---+---+\n"
      "|       |\n"
      "+---+---+\n";
  for (const int columns : {80, 41, 23}) {
    resizeterm(24, columns);
    KeyPlayScreens screens = playing(levelFromText(flag_level));
    screens.key('d');
    std::string shown;
    for (int y = 5; y < LINES; ++y)
      if (!line(y).empty()) shown += (shown.empty() ? "" : " ") + line(y);
    EXPECT_TRUE(
        shown.starts_with("The Game is over: Flag!  You have successfully collected all "
                          "the flags. Your fake flag is fakeflag{"))
        << columns << " columns:\n"
        << screenText();
    EXPECT_TRUE(shown.ends_with("} (press a key)") || shown.ends_with("}  (press a key)"))
        << columns << " columns:\n"
        << screenText();
  }
  resizeterm(24, 80);
}

}  // namespace
