// Key play ends on a stop however fast keys come: the run time, a stopping server (SIGTERM) and a
// hang-up (SIGHUP) are seen between any two keys, and the terminal is given back as it was.
#include <signal.h>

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
      {"run time, start question",
       {"--run-time", "2"},
       "> (y/N)",
       'x',
       0,
       0,
       "Time is up: goodbye.\r\n"},
      {"run time, a game",
       {"--run-time", "2", "--random", "30", "--seed", "5"},
       "Current flags count: 0/",
       'd',
       0,
       0,
       "Time is up: goodbye.\r\n"},
      {"SIGTERM", {}, "> (y/N)", 'x', SIGTERM, 128 + SIGTERM, ""},
      {"SIGHUP",
       {"--random", "30", "--seed", "5"},
       "Current flags count: 0/",
       'd',
       SIGHUP,
       128 + SIGHUP,
       ""},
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

}  // namespace
