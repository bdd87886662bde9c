// Key play's screens on a screen that ncurses keeps in memory (its output goes to /dev/null): what
// each key leaves on the screen, read back cell by cell.
#include <curses.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "carving.hpp"
#include "level_file.hpp"
#include "level_fixtures.hpp"
#include "maze_drawing.hpp"
#include "memory_screen.hpp"
#include "player_texts.hpp"
#include "screens.hpp"
#include "solver.hpp"

namespace {

const Look LOOK{};

// The screens' clock, moved by hand.
struct FakeClock {
  std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
  void pass(std::chrono::milliseconds d) { now += d; }
};

class KeyPlayScreenTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(screen_.started()); }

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
  // Whether some line of the screen holds text.
  static bool showing(const std::string& text) {
    return screenText().find(text) != std::string::npos;
  }
  static std::string statusOf(const KeyPlayScreens& screens) {
    return line(screens.board().statusTop());
  }

  // What the board must show: the drawing from the viewport's corner, line by line, the trail
  // aside, and the player highlighted.
  static void expectBoardShows(const KeyPlayScreens& screens, const std::string& where) {
    const Maze& m = screens.game()->maze();
    const Viewport& v = screens.board().viewport();
    const std::string drawing = m.String();
    const auto width = static_cast<std::int64_t>(drawingLineSize(m));
    std::string shown, drawn;
    for (std::int64_t y = 0; y < std::min<std::int64_t>(v.lines, 2 * m.rows + 1); ++y) {
      std::string piece =
          drawing.substr(static_cast<std::size_t>((v.top + y) * width + v.left),
                         static_cast<std::size_t>(std::min(v.columns, width - 1 - v.left)));
      drawn += withoutTrailingBlanks(piece) + "\n";
      std::string on_screen = line(static_cast<int>(y));
      for (char& c : on_screen)
        if (c == '.' || c == 'F') c = ' ';
      shown += withoutTrailingBlanks(on_screen) + "\n";
    }
    ASSERT_EQ(shown, drawn) << where;
    const int py = static_cast<int>(markLine(m.position_i) - v.top);
    const int px = static_cast<int>(markColumn(m.position_j) - v.left);
    const chtype mark = mvwinch(stdscr, py, px);
    ASSERT_EQ(mark & A_CHARTEXT, chtype{'Y'}) << where;
    ASSERT_EQ(mark & A_REVERSE, chtype{A_REVERSE}) << "the player is highlighted " << where;
  }

  // The world of the screens: games from `games_`, the fake clock, bests kept in `kept_`.
  KeyPlayWorld world() {
    KeyPlayWorld w;
    w.start = [this](const GameStart& start) -> Result<StartedGame> {
      started_.push_back(start);
      if (games_.empty()) return Failure{"no more games"};
      Maze m = std::move(games_.front());
      games_.erase(games_.begin());
      return StartedGame{Game(std::move(m)), "", ""};
    };
    w.now = [this] { return clock_.now; };
    w.bests = [this](const std::string& key, const std::string& label, std::int64_t steps,
                     std::int64_t millis) {
      kept_.push_back(key + " " + label + " " + std::to_string(steps) + " " +
                      std::to_string(millis));
      return std::string("New best!");
    };
    return w;
  }

  // Key play straight into a game on m, as a level file named at start, drawn.
  KeyPlayScreens playing(Maze m, GameStart start = LevelStart{"named.lvl", false}) {
    return playingIn(world(), std::move(m), std::move(start));
  }
  KeyPlayScreens playingIn(KeyPlayWorld w, Maze m,
                           std::optional<GameStart> start = LevelStart{"named.lvl", false}) {
    KeyPlayScreens screens(stdscr, LOOK, std::move(w), std::move(start),
                           StartedGame{Game(std::move(m)), "", ""});
    screens.draw();
    return screens;
  }

  // Turns a letter of the solver's walk into its arrow key; 'd' falls to the default.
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

  MemoryScreen screen_;
  FakeClock clock_;
  std::vector<Maze> games_;
  std::vector<GameStart> started_;
  std::vector<std::string> kept_;
};

// Two flags along the top row, a bomb below the start.
constexpr std::string_view TWO_FLAGS =
    "+---+---+---+\n"
    "|         F |\n"
    "+   +---+---+\n"
    "| B   F     |\n"
    "+---+---+---+\n"
    "|           |\n"
    "+---+---+---+\n";

// A corridor whose one flag is two steps to the right.
constexpr std::string_view ONE_FLAG =
    "+---+---+---+\n"
    "|         F |\n"
    "+---+---+---+\n"
    "| B         |\n"
    "+---+---+---+\n"
    "|           |\n"
    "+---+---+---+\n";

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
  EXPECT_TRUE(line(LINES - 3).starts_with("The Game is over: Flag!  You have successfully"))
      << screenText();
  EXPECT_TRUE(line(LINES - 1).ends_with("(n plays again, any other key leaves)")) << screenText();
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
  for (const auto& [lines, columns] : {std::pair{12, 40}, {50, 160}, {5, 16}, {24, 80}}) {
    resizeterm(lines, columns);
    screens.draw();
    const std::string where = std::to_string(lines) + " x " + std::to_string(columns);
    ASSERT_NO_FATAL_FAILURE(expectBoardShows(screens, where));
    EXPECT_EQ(screens.board().statusTop(), lines - 1) << where;
    EXPECT_TRUE(line(lines - 1).starts_with("F ") || line(lines - 1).starts_with("Flags "))
        << where << ": " << line(lines - 1);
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
  const std::pair<int, int> sizes[] = {{23, 79}, {24, 81}, {9, 16},   {10, 17}, {5, 16},
                                       {4, 18},  {4, 16},  {17, 101}, {30, 50}};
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
  resizeterm(24, 80);
  screens.draw();
  EXPECT_TRUE(showing("The Game is over: boom")) << screenText();
}

// The status line after each kind of step, right under a maze smaller than the window: the
// count, the steps, the time since the first step, the position and the last message.
TEST_F(KeyPlayScreenTest, TheStatusLineCountsAndSaysWhatHappened) {
  const struct {
    int key;
    std::chrono::seconds later;
    std::string status;
  } steps[] = {
      {'w', {}, "Flags 0/2  Steps 0  Cell 1,1 of 3  Time 0:00  Sorry, can't move upper."},
      {KEY_LEFT, {}, "Flags 0/2  Steps 0  Cell 1,1 of 3  Time 0:00  Sorry, can't move left."},
      // Not a step: nothing changes, and the clock has not started.
      {'x', std::chrono::seconds(30),
       "Flags 0/2  Steps 0  Cell 1,1 of 3  Time 0:00  Sorry, can't move left."},
      {KEY_RIGHT, std::chrono::seconds(5), "Flags 0/2  Steps 1  Cell 1,2 of 3  Time 0:00"},
      {'l', std::chrono::seconds(75),
       "Flags 1/2  Steps 2  Cell 1,3 of 3  Time 1:15  you found a flag"},
      {'j', {}, "Flags 1/2  Steps 2  Cell 1,3 of 3  Time 1:15  Sorry, can't move down."},
      {'h', std::chrono::seconds(1), "Flags 1/2  Steps 3  Cell 1,2 of 3  Time 1:16"},
  };
  KeyPlayScreens screens = playing(levelFromText(std::string(TWO_FLAGS)));
  EXPECT_EQ(screens.board().statusTop(), 7) << "right under the maze's 7 lines";
  EXPECT_EQ(line(7), "Flags 0/2  Steps 0  Cell 1,1 of 3  Time 0:00  " + std::string(KEYS_HINT));
  for (const auto& step : steps) {
    clock_.pass(step.later);
    screens.key(step.key);
    EXPECT_EQ(line(7), step.status) << screenText();
  }
  screens.key('q');
  EXPECT_TRUE(screens.done());
  EXPECT_EQ(screens.farewell().out, "You left the game.\n");
  EXPECT_EQ(screens.farewell().status, 0);
}

// The clock on the status line goes on between keys: the screens ask to be woken at its next
// second, and repaint it then.
TEST_F(KeyPlayScreenTest, TheClockTicksBetweenKeys) {
  KeyPlayScreens screens = playing(levelFromText(std::string(TWO_FLAGS)));
  EXPECT_EQ(screens.wakeAt(), std::nullopt) << "no clock before the first step";
  const auto first = clock_.now;
  screens.key('d');
  ASSERT_EQ(screens.wakeAt(), first + std::chrono::seconds(1));
  clock_.pass(std::chrono::milliseconds(62500));
  screens.tick();
  EXPECT_TRUE(statusOf(screens).starts_with("Flags 0/2  Steps 1  Cell 1,2 of 3  Time 1:02"))
      << statusOf(screens);
  EXPECT_EQ(screens.wakeAt(), first + std::chrono::seconds(63));
  KeyPlayWorld still = world();
  still.clock_ticks = false;
  KeyPlayScreens hosted = playingIn(std::move(still), levelFromText(std::string(TWO_FLAGS)));
  hosted.key('d');
  EXPECT_EQ(hosted.wakeAt(), std::nullopt) << "a hosted game's clock moves with its keys";
}

// Every way to step: the arrows, w/a/s/d and h/j/k/l.
TEST_F(KeyPlayScreenTest, ArrowsLettersAndViKeysStep) {
  const struct {
    int there, back;
  } pairs[] = {{KEY_RIGHT, KEY_LEFT}, {'d', 'a'}, {'l', 'h'},
               {KEY_DOWN, KEY_UP},    {'s', 'w'}, {'j', 'k'}};
  for (const auto& p : pairs) {
    KeyPlayScreens screens = playing(corridorLevel(3));
    screens.key(p.there);
    const Maze& m = screens.game()->maze();
    EXPECT_EQ(m.position_i + m.position_j, 1) << p.there;
    screens.key(p.back);
    EXPECT_EQ(m.position_i + m.position_j, 0) << p.back;
  }
}

// The walked cells dimmed, a collected flag in its colour, the player highlighted.
TEST_F(KeyPlayScreenTest, TheTrailAndACollectedFlagAreShown) {
  Look look;
  look.trail = A_DIM;
  look.flag = A_BOLD | A_UNDERLINE;
  KeyPlayScreens screens(stdscr, look, world(), LevelStart{"named.lvl", false},
                         StartedGame{Game(levelFromText(std::string(TWO_FLAGS))), "", ""});
  screens.draw();
  // To the flag and back to the start, then a step refused.
  for (const char key : std::string("ddahw")) screens.key(key);
  EXPECT_EQ(line(1), "| Y   .   F |") << screenText();
  EXPECT_EQ(mvwinch(stdscr, 1, 6) & A_DIM, chtype{A_DIM});
  EXPECT_EQ(mvwinch(stdscr, 1, 10) & A_UNDERLINE, chtype{A_UNDERLINE});
}

TEST_F(KeyPlayScreenTest, TheHelpShowsOverAnyScreenUntilAKey) {
  KeyPlayScreens screens = playing(levelFromText(std::string(TWO_FLAGS)));
  const std::string before = screenText();
  screens.key('?');
  EXPECT_TRUE(showing("Keys")) << screenText();
  EXPECT_TRUE(showing("h j k l")) << screenText();
  screens.key('d');
  EXPECT_EQ(screenText(), before) << "the key only closed the help";
  EXPECT_EQ(screens.game()->maze().position_j, 0);
  // A window too small for all of it still shows every key, and how to close the help.
  resizeterm(10, 20);
  screens.draw();
  screens.key('?');
  const std::string shown = screenText();
  resizeterm(24, 80);
  for (const char* words : {"h", "j", "k", "l", "q: leave", "Any key closes"})
    EXPECT_NE(shown.find(words), std::string::npos) << words << "\n" << shown;
}

TEST_F(KeyPlayScreenTest, ATooSmallWindowSaysHowLargeItMustBe) {
  KeyPlayScreens screens = playing(levelFromText(std::string(TWO_FLAGS)));
  resizeterm(3, 40);
  screens.draw();
  EXPECT_EQ(line(0) + " " + line(1),
            "The window is 40 x 3: key play needs at least 16 x 4 (columns x lines).")
      << screenText();
  screens.key('d');
  EXPECT_EQ(screens.game()->maze().position_j, 0) << "no step on a board that cannot be seen";
  resizeterm(24, 15);
  screens.draw();
  EXPECT_TRUE(line(0).starts_with("The window is")) << screenText();
  // Too small for the whole sentence: the size it needs still shows, whole on its line.
  for (const auto& [lines, columns] : {std::pair{3, 14}, std::pair{2, 12}, std::pair{1, 8}}) {
    resizeterm(lines, columns);
    screens.draw();
    EXPECT_TRUE(showing("16 x 4") || showing("16x4")) << lines << " x " << columns << "\n"
                                                      << screenText();
  }
  resizeterm(24, 80);
  screens.draw();
  EXPECT_EQ(line(0), "+---+---+---+");
}

TEST_F(KeyPlayScreenTest, AMazeWithNoFlagSaysFromTheStartThatItCannotBeWon) {
  KeyPlayScreens screens = playing(corridorLevel(3));
  EXPECT_EQ(statusOf(screens), "0/0 no win  S 0  1,1/3  0:00  No game on this maze can be won.")
      << screenText();
  resizeterm(24, 20);
  screens.draw();
  EXPECT_TRUE(statusOf(screens).starts_with("0/0 no win")) << screenText();
}

// How a game ends on each kind of game: whether its maze may be shown, and what the keys after
// the outcome do.
TEST_F(KeyPlayScreenTest, TheMazeIsRevealedOnlyWhereItMayBe) {
  const struct {
    const char* name;
    std::optional<GameStart> start;
    bool reveal_named;
    bool revealed;
  } games[] = {
      {"a random maze", RandomStart{3, 7}, false, true},
      {"the demo level", LevelStart{"level1.lvl", true}, false, true},
      {"the flag level", LevelStart{"level2.lvl", true}, true, false},
      {"a named level", LevelStart{"mine.lvl", false}, false, false},
      {"a named level, --reveal", LevelStart{"mine.lvl", false}, true, true},
      {"a level made in memory", std::nullopt, false, true},
  };
  for (const auto& g : games) {
    KeyPlayWorld w = world();
    w.reveal_named = g.reveal_named;
    KeyPlayScreens screens =
        playingIn(std::move(w), levelFromText(std::string(TWO_FLAGS)), g.start);
    screens.key('s');  // onto the bomb
    EXPECT_TRUE(showing("The Game is over: boom . You have found a bomb")) << g.name;
    EXPECT_TRUE(showing("1 step in 0:00.")) << g.name << "\n" << screenText();
    EXPECT_EQ(line(1), "| .         |") << g.name << ": the bomb's cell and nothing else";
    EXPECT_EQ(line(3), "| X         |") << g.name;
    screens.key(' ');
    if (!g.revealed) {
      EXPECT_TRUE(screens.done()) << g.name;
      EXPECT_EQ(screens.farewell().out, "The Game is over: boom . You have found a bomb\n");
      continue;
    }
    ASSERT_FALSE(screens.done()) << g.name;
    EXPECT_EQ(line(1), "| .       F |") << g.name << "\n" << screenText();
    EXPECT_EQ(line(3), "| X   F     |") << g.name << ": the flag behind the bomb";
    EXPECT_TRUE(showing("no walk wins: the flag at (1, 1) cannot")) << screenText();
    screens.key(' ');
    EXPECT_TRUE(screens.done()) << g.name;
    EXPECT_EQ(screens.farewell().out, "The Game is over: boom . You have found a bomb\n");
  }
}

// A revealed maze that can be won shows the winning walk; n plays again, a random maze with a
// new seed.
TEST_F(KeyPlayScreenTest, TheRevealedMazeShowsAWinningWalkAndNPlaysAgain) {
  games_.push_back(levelFromText(std::string(ONE_FLAG)));
  KeyPlayScreens screens = playing(levelFromText(std::string(ONE_FLAG)), RandomStart{3, 7});
  screens.key('d');
  screens.key('d');
  EXPECT_TRUE(showing("The Game is over: Flag!")) << screenText();
  screens.key(' ');
  EXPECT_EQ(line(1), "| o   o   Y |") << screenText();
  EXPECT_EQ(line(3), "| *         |") << screenText();
  EXPECT_TRUE(showing("o a winning walk (2 steps)")) << screenText();
  screens.key('n');
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(std::get<RandomStart>(started_[0]).size, 3);
  EXPECT_EQ(line(1), "| Y         |") << "a new game, its flag hidden: " << screenText();
  EXPECT_FALSE(screens.done());
}

// A win is kept with its steps and time, and what the record says is on the outcome; a loss and
// self-play keep nothing.
TEST_F(KeyPlayScreenTest, AWinIsKeptInTheBests) {
  KeyPlayScreens screens = playing(levelFromText(std::string(ONE_FLAG)), RandomStart{3, 7});
  screens.key('d');
  clock_.pass(std::chrono::milliseconds(4321));
  screens.key('d');
  ASSERT_EQ(kept_, std::vector<std::string>{"random 3 a random maze of 3 x 3 2 4321"});
  EXPECT_TRUE(showing("2 steps in 0:04. New best!")) << screenText();

  kept_.clear();
  KeyPlayScreens lost = playing(levelFromText(std::string(TWO_FLAGS)), RandomStart{3, 7});
  lost.key('s');
  EXPECT_TRUE(kept_.empty());
  KeyPlayWorld w = world();
  w.demo_speed = 10;
  KeyPlayScreens demo =
      playingIn(std::move(w), levelFromText(std::string(ONE_FLAG)), RandomStart{3, 7});
  for (int k = 0; k < 2; ++k) {
    clock_.pass(std::chrono::milliseconds(100));
    demo.tick();
  }
  EXPECT_TRUE(showing("The Game is over: Flag!")) << screenText();
  EXPECT_TRUE(kept_.empty()) << "self-play is no one's best";
}

// A window too short for the outcome and the figures under it (20 x 10, where a flag alone takes
// three lines) shows the figures, what the win did to the bests and the keys first: the outcome
// is printed again on the way out, they are not.
TEST_F(KeyPlayScreenTest, AShortWindowShowsTheStepsTheBestsAndTheKeysOfAnOutcome) {
  resizeterm(10, 20);
  KeyPlayScreens screens = playing(levelFromText(std::string(ONE_FLAG)));
  screens.key('d');
  clock_.pass(std::chrono::milliseconds(4321));
  screens.key('d');
  const std::string shown = screenText();
  resizeterm(24, 80);
  EXPECT_NE(shown.find("2 steps in 0:04."), std::string::npos) << shown;
  EXPECT_NE(shown.find("New best!"), std::string::npos) << shown;
  EXPECT_NE(shown.find("key leaves)"), std::string::npos) << shown;
  EXPECT_NE(shown.find("The Game is over:"), std::string::npos) << shown;
}

// Self-play walks the solver's walk at its speed; a key gives the board to the player where it
// stands, and q leaves.
TEST_F(KeyPlayScreenTest, SelfPlayWalksUntilAKeyTakesOver) {
  RandomLevel level = randomMaze(8, 3);
  const Result<std::string> walk = solveLevel(level.maze);
  ASSERT_TRUE(walk);
  KeyPlayWorld w = world();
  w.demo_speed = 4;
  w.clock_ticks = false;
  KeyPlayScreens screens = playingIn(std::move(w), std::move(level.maze), RandomStart{8, 3});
  EXPECT_TRUE(showing("Self-play: any key takes over, q leaves.")) << screenText();
  ASSERT_EQ(screens.wakeAt(), clock_.now + std::chrono::milliseconds(250));
  for (int k = 0; k < 5; ++k) {
    clock_.now = *screens.wakeAt();
    screens.tick();
  }
  EXPECT_EQ(screens.walk().steps(), walk->substr(0, 5));
  screens.key(' ');
  EXPECT_EQ(screens.wakeAt(), std::nullopt) << "self-play has stopped";
  EXPECT_TRUE(showing("Your turn.")) << screenText();
  screens.key(arrow(walk->at(5)));
  EXPECT_EQ(screens.walk().steps(), walk->substr(0, 6)) << "the player's own step";
}

// On random mazes self-play goes on with the next seed's maze after each, as a screen saver.
TEST_F(KeyPlayScreenTest, SelfPlayOnRandomMazesGoesOnWithTheNextMaze) {
  games_.push_back(levelFromText(std::string(ONE_FLAG)));
  KeyPlayWorld w = world();
  w.demo_speed = 100;
  KeyPlayScreens screens =
      playingIn(std::move(w), levelFromText(std::string(ONE_FLAG)), RandomStart{3, 7});
  for (int k = 0; k < 2; ++k) {
    clock_.now = *screens.wakeAt();
    screens.tick();
  }
  EXPECT_TRUE(showing("The Game is over: Flag!")) << screenText();
  ASSERT_TRUE(screens.wakeAt());
  clock_.now = *screens.wakeAt();
  screens.tick();
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(std::get<RandomStart>(started_[0]).seed, 8);
  EXPECT_TRUE(showing("Self-play")) << screenText();
  screens.key('q');
  EXPECT_TRUE(screens.done());
  EXPECT_EQ(screens.farewell().out, "You left the game.\n");
}

TEST_F(KeyPlayScreenTest, SelfPlayNeverPlaysTheFlagLevel) {
  Result<Level> level = readLevelFile(std::string(LEVELS_DIR) + "/level2.lvl");
  ASSERT_TRUE(level) << level.why();
  KeyPlayWorld w = world();
  w.demo_speed = 5;
  KeyPlayScreens screens =
      playingIn(std::move(w), std::move(level->maze), LevelStart{"level2.lvl", false});
  EXPECT_TRUE(screens.done());
  EXPECT_EQ(screens.farewell().status, 64);
  EXPECT_EQ(screens.farewell().err, "trapwalk: the flag level never plays by itself\n");
}

// A level whose flags give the real flag is never shown, whatever --reveal says.
TEST_F(KeyPlayScreenTest, TheFlagLevelIsNeverRevealed) {
  Result<Level> level = readLevelFile(std::string(LEVELS_DIR) + "/level2.lvl");
  ASSERT_TRUE(level) << level.why();
  const Result<std::string> walk = solveLevel(level->maze);
  ASSERT_TRUE(walk);
  KeyPlayWorld w = world();
  w.reveal_named = true;
  KeyPlayScreens screens =
      playingIn(std::move(w), std::move(level->maze), LevelStart{"level2.lvl", false});
  for (const char step : *walk) screens.key(step);
  EXPECT_TRUE(showing("flag is qarn{")) << screenText();
  EXPECT_TRUE(showing("(n plays again, any other key leaves)")) << screenText();
  screens.key(' ');
  EXPECT_TRUE(screens.done());
}

TEST_F(KeyPlayScreenTest, TheStartQuestionAndTheMenuTakeSingleKeys) {
  std::vector<std::string> asked;
  KeyPlayWorld w = world();
  w.start = [&asked](const GameStart& start) -> Result<StartedGame> {
    const std::string file = std::get<LevelStart>(start).file;
    asked.push_back(file);
    if (file == "level2.lvl") return Failure{"open level2.lvl: No such file or directory"};
    return StartedGame{Game(corridorLevel(3)), "3 3 1", ""};
  };
  {
    KeyPlayScreens screens(stdscr, LOOK, w);
    screens.draw();
    EXPECT_TRUE(showing("< Would you like to play a trapwalk game? >"));
    screens.key('Y');
    EXPECT_TRUE(showing("> (y/N)\nInvalid answer")) << screenText();
    screens.key('y');
    EXPECT_TRUE(showing("Choose game:")) << screenText();
    EXPECT_FALSE(showing("Invalid answer")) << screenText();
    screens.key('5');
    EXPECT_TRUE(showing("4) Flag level\n>\nInvalid answer")) << screenText();
    screens.key('3');
    EXPECT_EQ(asked, std::vector<std::string>{"level1.lvl"});
    EXPECT_EQ(line(0), "+---+---+---+");
    EXPECT_EQ(line(1), "| Y         |");
    // The level's load line, as the line dialogue prints it before the game, then the hint.
    EXPECT_TRUE(showing("3 3 1  No game on this maze can be won.")) << screenText();
  }
  {
    KeyPlayScreens screens(stdscr, LOOK, w);
    screens.key('y');
    screens.key('4');
    EXPECT_TRUE(screens.done());
    EXPECT_EQ(screens.farewell().status, 2);
    EXPECT_EQ(screens.farewell().err, "open level2.lvl: No such file or directory\n");
  }
  for (const auto& [key, out] :
       {std::pair{'N', "Bye!\n"}, std::pair{'q', "You left the game.\n"}}) {
    KeyPlayScreens screens(stdscr, LOOK, w);
    screens.key(key);
    EXPECT_TRUE(screens.done());
    EXPECT_EQ(screens.farewell().out, out);
    EXPECT_EQ(screens.farewell().status, 0);
  }
}

// At 80 columns the rules, and at any width the flag message, break between words.
TEST_F(KeyPlayScreenTest, LongTextsBreakBetweenWords) {
  KeyPlayWorld w = world();
  KeyPlayScreens menu(stdscr, LOOK, w);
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
    EXPECT_NE(shown.find("} 1 step in 0:00."), std::string::npos) << columns << " columns:\n"
                                                                  << screenText();
  }
  resizeterm(24, 80);
}

}  // namespace
