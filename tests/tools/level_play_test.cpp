// trapwalk-level play with --lines, driven through pipes as a script drives it: the game it plays
// is the game's own, byte for byte, with the author's warnings before it and the level revealed
// after it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.hpp"
#include "level_fixtures.hpp"

namespace {

// A flag two steps to the right, behind a cell of an unusual code, which check warns of; a
// comment in UTF-8 at the top, as an author may write one.
const std::string WON_BEHIND_A_CODE =
    "# won with d, d \u2014 past a code\n"
    "+---+---+---+\n"
    "|    #07  F |\n"
    "+---+---+   +\n"
    "| B         |\n"
    "+   +---+---+\n"
    "|           |\n"
    "+---+---+---+\n";

// A bomb one step to the right.
const std::string BOMB_BESIDE_THE_START =
    "+---+---+\n"
    "|     B |\n"
    "+   +---+\n"
    "| F     |\n"
    "+---+---+\n";

class LevelPlayTest : public ScratchDirTest {
 protected:
  std::string path(const std::string& file) const { return dir_ + "/" + file; }
  void write(const std::string& file, const std::string& text) {
    std::ofstream(path(file), std::ios::binary) << text;
  }
  RunResult tool(const std::vector<std::string>& args, const std::string& input = "") {
    return runWith(input, dir_, TRAPWALK_LEVEL_BIN, args);
  }
  // play with standard error on standard output, so that what comes first shows.
  RunResult playMerged(const std::string& file, const std::string& input) {
    return runWith(
        input, dir_, "/bin/sh",
        {"-c", std::string("exec \"$0\" play \"$1\" --lines 2>&1"), TRAPWALK_LEVEL_BIN, file});
  }
  // The game's own transcript of the level that `text` builds, played with `input`.
  RunResult gameOn(const std::string& text, const std::string& input) {
    write("built.txt", text);
    const RunResult built = tool({"build", "built.txt", "-o", "built.lvl"});
    EXPECT_EQ(built.status, 0) << built.err;
    return runWith(input, dir_, TRAPWALK_BIN, {"built.lvl"});
  }
  // What play shows after a game that ended by itself: the level as show prints it.
  std::string revealed(const std::string& file) {
    const RunResult shown = tool({"show", "built.lvl"});
    EXPECT_EQ(shown.status, 0) << shown.err;
    return "# " + file + " revealed: ' F ' a flag, ' B ' a bomb\n" + shown.out;
  }
};

// A text form won and one lost on a bomb: the game's bytes, the warning before the game's first
// byte, the level revealed after its last.
TEST_F(LevelPlayTest, ATextFormIsPlayedAsTheGamePlaysItsLevelFile) {
  const struct {
    const char* name;
    std::string text;
    std::string input;
    std::string warnings;
    const char* ending;  // how the game ends
  } cases[] = {
      {"won.txt", WON_BEHIND_A_CODE, "d\nd\n",
       "won.txt: warning: cell (0, 1) holds the unusual code 0x07: the player can stand on it, "
       "and it is neither flag nor bomb\n",
       "You have successfully collected all the flags."},
      {"bomb.txt", BOMB_BESIDE_THE_START, "d\n", "", "You have found a bomb"},
  };
  for (const auto& c : cases) {
    const RunResult game = gameOn(c.text, c.input);
    ASSERT_EQ(game.status, 0) << game.err;
    EXPECT_NE(game.out.find(c.ending), std::string::npos) << game.out;
    write(c.name, c.text);
    const RunResult played = playMerged(c.name, c.input);
    EXPECT_EQ(played.out, c.warnings + game.out + revealed(c.name)) << c.name;
    EXPECT_EQ(played.status, 0) << c.name;
  }
}

// A level file plays as the game plays it; the flag level, whose flag is the real one, is never
// revealed; nor is a game that its player left before it ended.
TEST_F(LevelPlayTest, ALevelFileIsRevealedOnlyAfterAGameWithoutTheRealFlag) {
  const std::string level = std::string(LEVELS_DIR) + "/level2.lvl";
  const RunResult walk = tool({"solve", level});
  ASSERT_EQ(walk.status, 0) << walk.err;
  const RunResult game = runWith(walk.out, dir_, TRAPWALK_BIN, {level});
  const RunResult played = tool({"play", level, "--lines"}, walk.out);
  EXPECT_EQ(played.out, game.out);
  EXPECT_EQ(played.err, "");
  EXPECT_NE(played.out.find("Your flag is qarn{"), std::string::npos) << played.out;

  const RunResult left = gameOn(WON_BEHIND_A_CODE, "d\n");
  write("left.txt", WON_BEHIND_A_CODE);
  const RunResult unfinished = tool({"play", "left.txt", "--lines"}, "d\n");
  EXPECT_EQ(unfinished.out, left.out);
  EXPECT_EQ(unfinished.status, left.status);
}

// A level that comes through a named pipe, in pieces shorter than a level file's header, is
// played and revealed as from a file, whichever kind it is: it is read once.
TEST_F(LevelPlayTest, ALevelComesThroughANamedPipeInPieces) {
  write("won.txt", WON_BEHIND_A_CODE);
  const RunResult game = gameOn(WON_BEHIND_A_CODE, "d\nd\n");
  const std::string expected = game.out + revealed("level");
  std::ifstream built(path("built.lvl"), std::ios::binary);
  const std::string level_file{std::istreambuf_iterator<char>(built), {}};
  for (const std::string& bytes : {WON_BEHIND_A_CODE, level_file}) {
    const std::string fifo = path("level");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&] {
      const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
      for (std::size_t at = 0; fd >= 0 && at < bytes.size(); at += 7) {
        const std::string piece = bytes.substr(at, 7);
        if (::write(fd, piece.data(), piece.size()) < 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(at < 64 ? 2 : 0));
      }
      ::close(fd);
    });
    const RunResult played = tool({"play", "level", "--lines"}, "d\nd\n");
    writer.join();
    EXPECT_EQ(played.out, expected);
    EXPECT_EQ(played.status, 0) << played.err;
    ::unlink(fifo.c_str());
  }
}

// What cannot be played is one line with the game's status for it, before any game: a refused
// level file in the game's own words, a malformed text form where it is wrong, and key play
// without a terminal, which says how to play without one.
TEST_F(LevelPlayTest, WhatCannotBePlayedIsOneLine) {
  write("empty", "");
  write("misaligned.txt", "+---+\n|  F|\n+---+\n");
  const RunResult refused = runWith("", dir_, TRAPWALK_BIN, {"empty"});
  const struct {
    std::vector<std::string> args;
    std::string err;  // the whole line, or its start when it ends in '*'
    int status;
  } cases[] = {
      {{"play", "empty", "--lines"}, refused.err, refused.status},
      {{"play", "misaligned.txt", "--lines"}, "misaligned.txt:2:4: *", 2},
      {{"play", "missing.txt", "--lines"}, "open missing.txt: No such file or directory\n", 2},
      {{"play", "misaligned.txt"},
       "trapwalk-level play: key play needs a terminal on standard input and output; "
       "--lines plays the line dialogue\n",
       64},
  };
  for (const auto& c : cases) {
    const RunResult run = tool(c.args, "d\n");
    if (c.err.ends_with('*')) {
      EXPECT_TRUE(run.err.starts_with(c.err.substr(0, c.err.size() - 1))) << run.err;
      EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    } else {
      EXPECT_EQ(run.err, c.err) << c.args[1];
    }
    EXPECT_EQ(run.out, "") << c.args[1];
    EXPECT_EQ(run.status, c.status) << c.args[1];
  }
}

}  // namespace
