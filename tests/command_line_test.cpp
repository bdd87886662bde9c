// The game's command line run as a user runs it: what each form plays or prints, and its status.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "level_fixtures.hpp"

namespace {

const std::string SEE_HELP = " (see trapwalk --help)\n";

RunResult trapwalk(const std::vector<std::string>& args, std::string_view input = "",
                   const std::string& dir = ".") {
  return runWith(input, dir, TRAPWALK_BIN, args);
}

TEST(CommandLineRunTest, HelpVersionAndWrongCommandLines) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out_starts, err;
  };
  const Case cases[] = {
      {{"--help"}, 0, "Usage: trapwalk [OPTIONS] [LEVEL.lvl]\n", ""},
      {{"-h"}, 0, "Usage: trapwalk [OPTIONS] [LEVEL.lvl]\n", ""},
      {{"--version"}, 0, "trapwalk " TRAPWALK_VERSION "\n", ""},
      {{"--bogus"}, 64, "", "trapwalk: unknown option '--bogus'" + SEE_HELP},
      {{"--random", "0"},
       64,
       "",
       "trapwalk: --random must be a whole number from 1 to 4096, not '0'" + SEE_HELP},
      {{"--seed", "3"}, 64, "", "trapwalk: --seed needs --random" + SEE_HELP},
      {{"a.lvl", "b.lvl"}, 64, "", "trapwalk: unexpected argument 'b.lvl'" + SEE_HELP},
      {{"/nonexistent/x.lvl"}, 2, "", "open /nonexistent/x.lvl: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    const RunResult r = trapwalk(c.args, "y\n");
    EXPECT_EQ(r.status, c.status) << c.args[0];
    EXPECT_EQ(r.out.substr(0, c.out_starts.size()), c.out_starts) << c.args[0];
    if (c.out_starts.empty()) {
      EXPECT_EQ(r.out, "") << c.args[0];
    }
    EXPECT_EQ(r.err, c.err) << c.args[0];
  }
}

TEST(CommandLineRunTest, HelpListsEveryOptionOnce) {
  const std::string help = trapwalk({"--help"}).out;
  for (const char* option :
       {"--random N", "--seed S", "--keys", "--idle-timeout SECONDS", "--max-line BYTES",
        "--cpu-limit SECONDS", "--memory-limit BYTES", "--run-time SECONDS", "--level-dir DIR",
        "--flag-digest-file FILE", "--log-games", "--help", "--version", "LEVEL.lvl"}) {
    // An entry starts its line with two blanks and names its option before the description.
    int entries = 0;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);)
      entries += line.starts_with("  ") && line.substr(0, 30).find(option) != std::string::npos;
    EXPECT_EQ(entries, 1) << option << " in\n" << help;
  }
}

TEST(CommandLineRunTest, ALevelFileIsPlayedAtOnceAfterItsLoadLine) {
  const RunResult r = trapwalk({std::string(LEVELS_DIR) + "/level1.lvl"}, "w\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  ASSERT_TRUE(r.out.starts_with("5 5 3\n+---+---+---+---+---+\n| Y ")) << r.out;
  EXPECT_NE(r.out.find("\nCurrent flags count: 0/3\nEnter where to go (w, a, s, d): Sorry, can't "
                       "move upper. \n"),
            std::string::npos)
      << r.out;
}

TEST(CommandLineRunTest, ARandomMazeComesFromItsSeed) {
  const RunResult first = trapwalk({"--random", "7", "--seed", "-12"}, "d\n");
  const RunResult again = trapwalk({"--random", "7", "--seed", "-12"}, "d\n");
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.out, again.out);

  const std::string record = "\n9c614d37114abb20598dca09f5182a36\nMines:2 Flags:2\n";
  EXPECT_TRUE(
      first.out.starts_with("+---+---+---+---+---+---+---+\n"
                            "| Y                 |       |\n"
                            "+   +---+---+---+   +---+   +\n"
                            "|       |           |       |\n"
                            "+---+   +   +---+---+   +---+\n"
                            "|   |   |           |       |\n"
                            "+   +   +---+---+   +---+   +\n"
                            "|   |   |       |       |   |\n"
                            "+   +   +   +---+---+   +   +\n"
                            "|       |               |   |\n"
                            "+   +---+---+---+---+---+   +\n"
                            "|   |       |               |\n"
                            "+   +   +   +   +---+---+   +\n"
                            "|       |       |           |\n"
                            "+---+---+---+---+---+---+---+\n"
                            "\nCurrent flags count: 0/2\n"))
      << first.out;
  // Behind the local date and time, the record of this very maze.
  EXPECT_EQ(first.err.substr(first.err.size() - std::min(first.err.size(), record.size())), record);
}

TEST(CommandLineRunTest, KeyPlayNeedsATerminal) {
  const RunResult r = trapwalk({"--keys", "--random", "5"}, "y\n");
  EXPECT_EQ(r.status, 64);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
}

}  // namespace
