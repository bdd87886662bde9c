// Key play as a player meets it: the built game on a pseudo-terminal of 80 x 24, an xterm as far
// as the game knows, driven with the bytes the keys send.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "game_options.hpp"
#include "key_terminal.hpp"
#include "level_file.hpp"
#include "solver.hpp"

namespace {

Maze readLevel(const std::string& path) {
  Result<Level> level = readLevelFile(path);
  if (!level) throw std::runtime_error(level.why());
  return std::move(level->maze);
}

std::string winningWalk(const std::string& path) {
  const Result<std::string> walk = solveLevel(readLevel(path));
  if (!walk) throw std::runtime_error(walk.why());
  return *walk;
}

// The flag level from the menu, won with the arrow keys: the outcome stays on the screen until a
// key, then the terminal is as it was and the outcome is on the normal screen.
TEST(KeyPlayTerminalTest, TheFlagLevelIsWonWithTheArrowKeys) {
  const std::string walk = winningWalk(std::string(LEVELS_DIR) + "/level2.lvl");
  KeyTerminal t({});
  t.readUntil("> (y/N)");
  t.send("y");
  t.readUntil("4) Flag level");
  t.send("4");
  t.readUntil("F 0/7  S 0");
  for (const char step : walk) t.send(arrowKey(step));
  const std::string screen = t.readUntil(" steps in 0:");
  EXPECT_EQ(screen.find(LEAVE_SCREEN), std::string::npos) << "still on the game's screen";
  t.send(" ");
  EXPECT_EQ(t.finish(), 0);
  const std::string after = t.rest();
  const std::size_t left = after.rfind(LEAVE_SCREEN);
  ASSERT_NE(left, std::string::npos) << after;
  // Broken between words for the terminal's 80 columns: the flag stays whole on its line.
  EXPECT_NE(after.find("The Game is over: Flag!  You have successfully collected all the flags. "
                       "Your\r\nflag is qarn{",
                       left),
            std::string::npos)
      << after;
  EXPECT_TRUE(after.ends_with("}\r\n")) << after;
  EXPECT_TRUE(sameSettings(t.settings(), t.before()));
}

// Every way out of a game gives the terminal back with the settings it had. The run time is the
// one that says so afterwards, on the normal screen.
TEST(KeyPlayTerminalTest, EveryWayOutRestoresTheTerminal) {
  const struct {
    const char* name;
    std::string keys;  // typed, or none for a signal or the run time
    int signal;
    int status;
    std::string run_time;  // --run-time, when given
    std::string last_words;
  } ways[] = {
      {"q", "q", 0, 0, "", ""},
      {"Ctrl-C", "\x03", 0, 128 + SIGINT, "", ""},
      {"SIGTERM", "", SIGTERM, 128 + SIGTERM, "", ""},
      {"SIGHUP", "", SIGHUP, 128 + SIGHUP, "", ""},
      {"run time", "", 0, 0, "1", "Time is up: goodbye.\r\n"},
  };
  for (const auto& way : ways) {
    std::vector<std::string> args{"--random", "60", "--seed", "5"};
    if (!way.run_time.empty()) args.insert(args.end(), {"--run-time", way.run_time});
    KeyTerminal t({args, "/dev/null"});
    t.readUntil("0:00  ");
    t.send(arrowKey('d') + "s");
    t.readAnswer();
    if (way.signal != 0)
      t.sendSignal(way.signal);
    else
      t.send(way.keys);
    EXPECT_EQ(t.finish(), way.status) << way.name;
    const std::string after = t.rest();
    const std::size_t left = after.find(LEAVE_SCREEN);
    EXPECT_NE(left, std::string::npos) << way.name;
    if (!way.last_words.empty() && left != std::string::npos) {
      EXPECT_TRUE(after.substr(left).ends_with(way.last_words)) << way.name << ": " << after;
    }
    EXPECT_TRUE(sameSettings(t.settings(), t.before())) << way.name;
  }
}

// A terminal that has no screen of its own for key play (vt100) keeps the board when the game
// ends, and the last words land on its last line: the status line there is erased first, or its
// end would show after a shorter line ("You left the game.me 0:00").
TEST(KeyPlayTerminalTest, TheLastWordsOnAScreenKeptAfterTheGameShowNoLeftovers) {
  Launch launch{{"--random", "60", "--seed", "5"}, "/dev/null"};
  launch.term = "vt100";
  KeyTerminal t(launch);
  t.readUntil("0:00  ");
  t.send(arrowKey('d') + "s");
  t.readAnswer();
  t.rest();
  t.send("q");
  EXPECT_EQ(t.finish(), 0);
  const std::string after = t.rest();
  const std::size_t bye = after.find("You left the game.");
  ASSERT_NE(bye, std::string::npos) << after;
  const std::string before = after.substr(0, bye);
  // vt100's erase to the end of the line or of the screen, on the last line.
  EXPECT_NE(before.find("\x1b[24;1H"), std::string::npos) << before;
  EXPECT_TRUE(before.find("\x1b[K") != std::string::npos ||
              before.find("\x1b[J") != std::string::npos)
      << before;
}

// With an idle limit, a player who presses no key for that long is let go with the line dialogue's
// line, on any screen, and the terminal is as it was; keys in time keep the game going.
TEST(KeyPlayTerminalTest, NoKeyForTheIdleLimitEndsTheGame) {
  using std::chrono::steady_clock;
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string keys;  // typed before the silence
    std::string_view first_screen;
  } cases[] = {
      {"the start question", {}, "", "> (y/N)"},
      {"the menu", {}, "y", "> (y/N)"},
      {"a game", {"--random", "9", "--seed", "5"}, arrowKey('d') + "s", "0:00  "},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--idle-timeout", "1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    KeyTerminal t({args, "/dev/null"});
    t.readUntil(c.first_screen);
    t.send(c.keys);
    if (!c.keys.empty()) t.readAnswer();
    const auto silent_from = steady_clock::now();
    EXPECT_EQ(t.finish(), 0) << c.name;
    EXPECT_GE(steady_clock::now() - silent_from, std::chrono::milliseconds(900)) << c.name;
    const std::string after = t.rest();
    const std::size_t left = after.rfind(LEAVE_SCREEN);
    ASSERT_NE(left, std::string::npos) << c.name << ": " << after;
    EXPECT_TRUE(after.substr(left).ends_with("No input for 1 second: goodbye.\r\n"))
        << c.name << ": " << after;
    EXPECT_TRUE(sameSettings(t.settings(), t.before())) << c.name;
  }

  KeyTerminal t({{"--idle-timeout", "2", "--random", "9", "--seed", "5"}, "/dev/null"});
  t.readUntil("0:00  ");
  for (int k = 0; k < 8; ++k) {
    usleep(500 * 1000);
    t.send(arrowKey(k % 2 == 0 ? 'd' : 'a'));
  }
  t.send("q");
  EXPECT_EQ(t.finish(), 0);
  EXPECT_EQ(t.rest().find("No input for"), std::string::npos) << t.rest();
}

TEST(KeyPlayTerminalTest, AResizeRedrawsAtOnce) {
  KeyTerminal t({{"--ascii", "--random", "60", "--seed", "5"}, "/dev/null"});
  t.readUntil("0:00  ");
  t.resize(30, 100);
  const std::string redraw = t.readAnswer();
  // The whole screen again, status line included, at the new size.
  EXPECT_NE(redraw.find("0:00  "), std::string::npos) << redraw;
  EXPECT_NE(redraw.find("+---+---+---+---+---+---+---+---+---+---+---+---+---+---+---+---+---+"
                        "---+---+---+---+---+---+---+"),
            std::string::npos)
      << "a top border 100 columns wide: " << redraw;
  t.send("q");
  EXPECT_EQ(t.finish(), 0);
}

// A game that leads its own session, as here and under the web gateway, has no shell to be
// suspended to: Ctrl-Z leaves the screen as it is, and the next key is answered as usual.
TEST(KeyPlayTerminalTest, CtrlZWithNoShellToSuspendToChangesNothing) {
  KeyTerminal t({{}, "/dev/null"});
  t.readUntil("> (y/N)");
  t.send("\x1a");
  t.send("x");
  const std::string answer = t.readAnswer();
  EXPECT_EQ(answer.find(LEAVE_SCREEN), std::string::npos) << answer;
  EXPECT_NE(answer.find("Invalid answer"), std::string::npos) << answer;
  t.send("q");
  EXPECT_EQ(t.finish(), 0);
}

// Under a shell, Ctrl-Z gives the terminal back as it was, and the game comes back redrawn, its
// keys answered as before.
TEST(KeyPlayTerminalTest, CtrlZUnderAShellSuspendsAndRedraws) {
  Launch launch{{"--random", "9", "--seed", "5"}, "/dev/null"};
  launch.under_a_shell = true;
  KeyTerminal t(launch);
  t.readUntil("0:00  ");
  t.send("\x1a");
  const std::string stopped = t.readUntil(STOPPED_MARK);
  EXPECT_NE(stopped.find(LEAVE_SCREEN), std::string::npos) << stopped;
  const std::string back = t.readUntil("0:00  ");
  EXPECT_NE(back.find("\x1b[?1049h"), std::string::npos) << "the game's screen again: " << back;
  t.send("q");
  EXPECT_EQ(t.finish(), 0);
  EXPECT_NE(t.rest().find("You left the game."), std::string::npos);
  EXPECT_TRUE(sameSettings(t.settings(), t.before()));
}

// Wins are kept in XDG_STATE_HOME: the first is recorded, a shorter one beats it, and a damaged
// record is told once on standard error and never stops a game.
TEST(KeyPlayTerminalTest, ABestIsRecordedThenBeaten) {
  if (!withTestOptions({}).empty()) GTEST_SKIP() << "a sandboxed game is hosted: it keeps no bests";
  const std::string level = std::string(LEVELS_DIR) + "/level1.lvl";
  const std::string walk = winningWalk(level);
  const Maze m = readLevel(level);
  const std::string detour = !m.closedRight(0, 0) ? "da" : "sw";
  char folder[] = "/tmp/trapwalk-bests-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string errors = std::string(folder) + "/errors";
  const struct {
    std::string keys;
    std::string told;
  } games[] = {
      {detour + walk, "Your first win here: kept as your best."},
      {walk, "New best: " + std::to_string(walk.size()) + " steps (was " +
                 std::to_string(walk.size() + 2) + ")"},
      {walk, "Your first win here"},  // after the damage below
  };
  for (std::size_t g = 0; g < std::size(games); ++g) {
    if (g == 2) {
      std::FILE* f = std::fopen((std::string(folder) + "/trapwalk/bests").c_str(), "w");
      ASSERT_NE(f, nullptr);
      std::fputs("garbage\n", f);
      std::fclose(f);
    }
    Launch launch{{level}, errors};
    launch.state_home = folder;
    KeyTerminal t(launch);
    t.readUntil("0:00  ");
    for (const char step : games[g].keys) t.send(std::string(1, step));
    // The beginning of what is told, on the line of the steps and the time.
    t.readUntil(games[g].told.substr(0, 16));
    t.send("q");
    EXPECT_EQ(t.finish(), 0);
  }
  std::FILE* f = std::fopen(errors.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char text[512] = {};
  std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  EXPECT_EQ(std::string(text), "trapwalk: " + std::string(folder) +
                                   "/trapwalk/bests is damaged: it does not start with "
                                   "\"trapwalk bests 1\"; a new one is started\n");
  std::filesystem::remove_all(folder);
}

// A hosted game, one given any limit a host sets, keeps no bests, nor a folder for them.
TEST(KeyPlayTerminalTest, AHostedGameKeepsNoBests) {
  const std::string level = std::string(LEVELS_DIR) + "/level1.lvl";
  const std::string walk = winningWalk(level);
  char folder[] = "/tmp/trapwalk-bests-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  Launch launch{{"--run-time", "600", level}, "/dev/null"};
  launch.state_home = folder;
  KeyTerminal t(launch);
  t.readUntil("0:00  ");
  for (const char step : walk) t.send(std::string(1, step));
  const std::string outcome = t.readUntil("(n plays again");
  t.send("q");
  EXPECT_EQ(t.finish(), 0);
  EXPECT_EQ(outcome.find("best"), std::string::npos) << outcome;
  EXPECT_FALSE(std::filesystem::exists(std::string(folder) + "/trapwalk"));
  std::filesystem::remove_all(folder);
}

// The player in colour, black on yellow, unless NO_COLOR asks for none: then in reverse video.
TEST(KeyPlayTerminalTest, NoColorTakesTheColourOff) {
  constexpr std::string_view YELLOW_BACKGROUND = "\x1b[43m";
  constexpr std::string_view REVERSE_Y = "7mY";  // an attribute change ending in reverse, then Y
  for (const std::string no_color : {"", "1"}) {
    KeyTerminal t({{"--random", "9", "--seed", "5"}, "/dev/null", no_color});
    const std::string screen = t.readUntil("0:00  ");
    t.send("q");
    EXPECT_EQ(t.finish(), 0);
    EXPECT_EQ(screen.find(YELLOW_BACKGROUND) != std::string::npos, no_color.empty()) << screen;
    EXPECT_EQ(screen.find(REVERSE_Y) != std::string::npos, !no_color.empty()) << screen;
  }
}

// A random game's diagnostic record waits while the game has the terminal it would go to, and
// goes out at once anywhere else.
TEST(KeyPlayTerminalTest, TheRecordNeverLandsOnTheScreen) {
  {
    KeyTerminal t({{"--random", "9", "--seed", "5"}});
    const std::string screen = t.readUntil("0:00  ");
    t.send("q");
    EXPECT_EQ(t.finish(), 0);
    const std::string after = t.rest();
    EXPECT_EQ(screen.find("Mines:"), std::string::npos) << screen;
    const std::size_t record = after.find("Mines:");
    ASSERT_NE(record, std::string::npos) << after;
    EXPECT_GT(record, after.find(LEAVE_SCREEN));
  }
  // Of this process alone: the sandboxed run of the same test may be running beside it.
  const std::string file = testing::TempDir() + "/key_play_record_" + std::to_string(getpid());
  KeyTerminal t({{"--random", "9", "--seed", "5"}, file});
  t.readUntil("0:00  ");
  std::FILE* f = std::fopen(file.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char text[256] = {};
  std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  EXPECT_NE(std::string(text).find("Mines:"), std::string::npos) << "written before the game";
  t.send("q");
  EXPECT_EQ(t.finish(), 0);
}

// Steps that leave the viewport where it is cost a few bytes whatever the maze's size; on a 200 x
// 200 level the viewport follows the player, repainting the window now and then.
class KeyPlayBytesTest : public testing::Test {
 protected:
  static std::string makeLevel(int side) {
    const std::string path = testing::TempDir() + "/key_play_" + std::to_string(side) + "_" +
                             std::to_string(getpid()) + ".lvl";
    const std::string command = std::string(TRAPWALK_LEVEL_BIN) + " random --size " +
                                std::to_string(side) + " --seed 1 -o " + path + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) throw std::runtime_error(command + " failed");
    return path;
  }
};

TEST_F(KeyPlayBytesTest, AStepThatDoesNotScrollWritesFewBytes) {
  const std::string path = makeLevel(4096);
  const Maze m = readLevel(path);
  // Back and forth through the first open side of the start cell.
  const std::string there = !m.closedRight(0, 0) ? "d" : "s";
  const std::string back = there == "d" ? "a" : "w";
  KeyTerminal t({{path}, "/dev/null"});
  t.readUntil("0:00  ");
  t.send(arrowKey(there[0]));
  t.readAnswer();  // takes the keys hint off the status line
  std::size_t most = 0;
  for (int k = 0; k < 20; ++k) {
    t.send(arrowKey((k % 2 == 0 ? back : there)[0]));
    most = std::max(most, t.readAnswer().size());
  }
  EXPECT_LE(most, 100u);
  EXPECT_GT(most, 0u);
  t.send("q");
  EXPECT_EQ(t.finish(), 0);
}

TEST_F(KeyPlayBytesTest, TheViewportFollowsThePlayerOnALargeLevel) {
  const std::string path = makeLevel(200);
  const std::string walk = winningWalk(path);
  KeyTerminal t({{path}, "/dev/null"});
  t.readUntil("0:00  ");
  int small = 0, repaints = 0;
  const std::size_t steps = std::min<std::size_t>(walk.size() - 1, 100);
  for (std::size_t k = 0; k < steps; ++k) {
    t.send(arrowKey(walk[k]));
    const std::size_t bytes = t.readAnswer().size();
    if (bytes <= 100) ++small;
    if (bytes > 400) ++repaints;
  }
  EXPECT_GT(repaints, 0) << "the viewport never moved";
  EXPECT_GT(small, 4 * repaints) << "most steps leave the viewport where it is";
  t.send("q");
  EXPECT_EQ(t.finish(), 0);
}

}  // namespace
