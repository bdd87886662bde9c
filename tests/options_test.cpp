// Each option of the game at the ends of its documented range, and just past them, run as a user
// runs it: every value the help allows starts a game, every other one is one line and status 64.
// And the help and the version on a standard output that cannot take them.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "sanitizer.hpp"
#include "screen_texts.hpp"

namespace {

std::string words(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& a : args) line += a + " ";
  return line;
}

// The values --help gives as each option's first and last, which must start a game: answered
// "N", it says goodbye.
TEST(OptionRangesTest, EveryEndOfAnOptionsRangeStartsTheGame) {
  std::vector<std::vector<std::string>> ends = {
      {"--idle-timeout", "1"},
      {"--idle-timeout", "1000000000"},
      {"--max-line", "1"},
      {"--max-line", "9223372036854775807"},
      {"--cpu-limit", "1"},
      {"--cpu-limit", "1000000000"},
      {"--memory-limit", "9223372036854775807"},
      {"--run-time", "1"},
      {"--run-time", "1000000000"},
  };
  // AddressSanitizer's shadow memory alone takes more address space than the smallest limit.
  if (!ADDRESS_SANITIZER) ends.push_back({"--memory-limit", "4194304"});
  for (const std::vector<std::string>& args : ends) {
    const RunResult r = runWith("N\n", LEVELS_DIR, TRAPWALK_BIN, args);
    EXPECT_EQ(r.out, BANNER + "Bye!\n\n") << words(args);
    EXPECT_EQ(r.err, "") << words(args);
    EXPECT_EQ(r.status, 0) << words(args);
  }
}

TEST(OptionRangesTest, TheSmallestAndLargestRandomMazesPlayFromAnySeed) {
  for (const char* seed : {"-9223372036854775808", "9223372036854775807"}) {
    const RunResult r = runWith("", LEVELS_DIR, TRAPWALK_BIN, {"--random", "1", "--seed", seed});
    EXPECT_EQ(r.out, "+---+\n| Y |\n+---+\n\nCurrent flags count: 0/0\n" + STEP_PROMPT_TEXT + "\n")
        << seed;
    EXPECT_EQ(r.status, 0) << seed;
  }
  // Its drawing alone is half a gigabyte: it goes where nobody keeps it.
  const std::string largest = std::string(TRAPWALK_BIN) +
                              " --random 4096 --seed 1 --memory-limit 9223372036854775807 "
                              "</dev/null >/dev/null 2>&1";
  const int status = std::system(largest.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(OptionRangesTest, OneStepPastEitherEndIsRefused) {
  const std::string SECONDS = "a whole number of seconds from 1 to 1000000000";
  const struct {
    std::vector<std::string> args;
    std::string why;
  } cases[] = {
      {{"--random", "0"}, "--random must be a whole number from 1 to 4096, not '0'"},
      {{"--random", "4097"}, "--random must be a whole number from 1 to 4096, not '4097'"},
      {{"--random", "1", "--seed", "-9223372036854775809"},
       "--seed must be a signed 64-bit whole number, not '-9223372036854775809'"},
      {{"--random", "1", "--seed", "9223372036854775808"},
       "--seed must be a signed 64-bit whole number, not '9223372036854775808'"},
      {{"--idle-timeout", "0"}, "--idle-timeout must be " + SECONDS + ", not '0'"},
      {{"--idle-timeout", "1000000001"},
       "--idle-timeout must be " + SECONDS + ", not '1000000001'"},
      {{"--max-line", "0"}, "--max-line must be a whole number of bytes, at least 1, not '0'"},
      {{"--max-line", "9223372036854775808"},
       "--max-line must be a whole number of bytes, at least 1, not '9223372036854775808'"},
      {{"--cpu-limit", "0"}, "--cpu-limit must be " + SECONDS + ", not '0'"},
      {{"--cpu-limit", "1000000001"}, "--cpu-limit must be " + SECONDS + ", not '1000000001'"},
      {{"--memory-limit", "4194303"},
       "--memory-limit must be a whole number of bytes, at least 4194304, not '4194303'"},
      {{"--memory-limit", "9223372036854775808"},
       "--memory-limit must be a whole number of bytes, at least 4194304, not "
       "'9223372036854775808'"},
      {{"--run-time", "0"}, "--run-time must be " + SECONDS + ", not '0'"},
      {{"--run-time", "1000000001"}, "--run-time must be " + SECONDS + ", not '1000000001'"},
  };
  for (const auto& c : cases) {
    const RunResult r = runWith("N\n", LEVELS_DIR, TRAPWALK_BIN, c.args);
    EXPECT_EQ(r.status, 64) << words(c.args);
    EXPECT_EQ(r.out, "") << words(c.args);
    EXPECT_EQ(r.err, "trapwalk: " + c.why + " (see trapwalk --help)\n") << words(c.args);
  }
}

// A help or a version that never reached its reader is no success: one line and status 1, as for
// any output the game cannot write.
TEST(OptionRangesTest, HelpAndVersionOnAFullDeviceFail) {
  for (const char* option : {"--help", "-h", "--version", "-V"}) {
    Session s(ChildSetup{.dir = LEVELS_DIR, .args = {option}, .output = OutputStream::Full});
    s.closeInput();
    EXPECT_EQ(s.finish(), 1) << option;
    EXPECT_EQ(s.err(), "trapwalk: cannot write standard output: No space left on device\n")
        << option;
  }
}

}  // namespace
