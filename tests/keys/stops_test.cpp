// Key play ends on a stop however fast keys come: the run time, a stopping server (SIGTERM) and a
// hang-up (SIGHUP) are seen between any two keys, and the terminal is given back as it was; and
// while it waits for a level that does not come.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "key_terminal.hpp"

namespace {

using Clock = std::chrono::steady_clock;

TEST(KeyPlayStopsTest, AStopEndsTheGameUnderAFloodOfKeys) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string_view first_screen;
    char key;    // typed without a pause
    int signal;  // sent once the flood is under way; 0 for the run time
    int status;
    std::string last_words;
  } ways[] = {
      // On the maze of seed 1, a flood of d walks the top row to a wall past no bomb: the game
      // goes on until it is stopped.
      {"run time, start question",
       {"--run-time", "2"},
       "> (y/N)",
       'x',
       0,
       0,
       "Time is up: goodbye.\r\n"},
      {"run time, a game",
       {"--run-time", "2", "--random", "30", "--seed", "1"},
       "0:00  ",
       'd',
       0,
       0,
       "Time is up: goodbye.\r\n"},
      {"SIGTERM", {}, "> (y/N)", 'x', SIGTERM, 128 + SIGTERM, ""},
      {"SIGHUP", {"--random", "30", "--seed", "1"}, "0:00  ", 'd', SIGHUP, 128 + SIGHUP, ""},
  };
  for (const auto& way : ways) {
    const auto started = Clock::now();
    KeyTerminal t({way.args, "/dev/null"});
    t.readUntil(way.first_screen);
    if (way.signal != 0) {
      ASSERT_FALSE(t.flood(way.key, std::chrono::milliseconds(500))) << way.name;
      t.sendSignal(way.signal);
    }
    // Far longer than a stop may take: a game that does not see it keeps taking keys.
    EXPECT_TRUE(t.flood(way.key, std::chrono::seconds(10))) << way.name << ": still playing";
    EXPECT_EQ(t.finish(), way.status) << way.name;
    if (way.signal == 0) {
      EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(1900)) << way.name;
    }
    const std::string after = t.rest();
    const std::size_t left = after.rfind(LEAVE_SCREEN);
    ASSERT_NE(left, std::string::npos) << way.name;
    // On the normal screen; keys typed once the terminal is restored are echoed around it.
    EXPECT_NE(after.find(way.last_words, left), std::string::npos)
        << way.name << ": " << after.substr(left);
    EXPECT_TRUE(sameSettings(t.settings(), t.before())) << way.name;
  }
}

// Ctrl-C, a hang-up and SIGTERM ignored from the start (nohup, a job started in the background)
// stay ignored while key play holds the terminal, and the game plays on.
TEST(KeyPlayStopsTest, SignalsIgnoredFromTheStartStayIgnored) {
  KeyTerminal t({{"--random", "9", "--seed", "5"}, "/dev/null", "", {SIGINT, SIGHUP, SIGTERM}});
  t.readUntil("0:00  ");
  t.send("\x03");
  t.sendSignal(SIGHUP);
  t.sendSignal(SIGTERM);
  t.send("d");
  t.readAnswer();
  t.send("q");
  EXPECT_EQ(t.finish(), 0);
  EXPECT_TRUE(sameSettings(t.settings(), t.before()));
}

// A named pipe as the level waits for its writer before the terminal is taken; a stop ends the
// wait as it ends a game.
TEST(KeyPlayStopsTest, AStopEndsTheWaitForANamedPipesWriter) {
  // Of this process alone: the sandboxed run of the same test may be running beside it.
  const std::string fifo =
      testing::TempDir() + "/key_play_stops_" + std::to_string(getpid()) + ".lvl";
  ::unlink(fifo.c_str());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    const char* name;
    std::vector<std::string> args;
    int signal;  // sent once the game waits; 0 for the run time
    int status;
  } ways[] = {
      {"run time", {"--run-time", "1", fifo}, 0, 0},
      {"SIGTERM", {fifo}, SIGTERM, 128 + SIGTERM},
  };
  for (const auto& way : ways) {
    KeyTerminal t({way.args, "/dev/null"});
    if (way.signal != 0) {
      usleep(300'000);
      t.sendSignal(way.signal);
    }
    EXPECT_EQ(t.finish(), way.status) << way.name;
    EXPECT_EQ(t.rest(), way.signal == 0 ? "Time is up: goodbye.\r\n" : "") << way.name;
  }
  ::unlink(fifo.c_str());
}

}  // namespace
