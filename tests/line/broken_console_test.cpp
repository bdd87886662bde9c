// Consoles that break or behave unusually, and a real one: output that goes away, a standard error
// that cannot be written, streams left non-blocking, and a pseudo-terminal with its echo, its line
// ends and its end-of-input key.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "child_process.hpp"
#include "game_walker.hpp"
#include "screen_texts.hpp"

namespace {

TEST(BrokenConsoleTest, OutputThatGoesAwayEndsTheRunWithAnError) {
  for (const bool inGame : {false, true}) {
    Session s;
    s.readUntil("> (y/N) ");
    if (inGame) {
      s.send("y\n");
      s.readUntil("> ");
      s.send("1\n");
      s.readUntil(STEP_PROMPT_TEXT);
    }
    s.closeOutput();
    // Steps keep coming: a program that ignored its failed writes would go on playing.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (s.trySend("d\nd\nd\nd\n"))
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "still reading input after a minute";
    EXPECT_EQ(s.finish(), 1) << "in game: " << inGame;
    EXPECT_TRUE(s.err().ends_with("\nwrite standard output: Broken pipe\n") ||
                s.err() == "write standard output: Broken pipe\n")
        << s.err();
  }
}

// A read that fails is not the end of input: the prompt's line is ended, then the reason goes to
// standard error and the run ends with status 1, where the end of input ends it with status 0.
TEST(BrokenConsoleTest, AFailedReadEndsTheRunWithItsReason) {
  const std::pair<InputStream, std::string> cases[] = {
      {InputStream::Folder, "read standard input: Is a directory\n"},
      {InputStream::Closed, "read standard input: Bad file descriptor\n"},
  };
  for (const auto& [input, err] : cases) {
    Session s(ChildSetup{.input = input});
    EXPECT_EQ(s.readUntil("> (y/N) \n"), BANNER + "\n") << err;
    EXPECT_EQ(s.finish(), 1) << err;
    EXPECT_EQ(s.err(), err);
  }
}

TEST(BrokenConsoleTest, AGameGoesOnWhenStandardErrorCannotBeWritten) {
  for (const ErrorStream errors : {ErrorStream::Closed, ErrorStream::ReaderGone}) {
    Session s(ChildSetup{.errors = errors});
    const WalkEnd end = walkRandomGame(s, 2, 5);
    EXPECT_TRUE(end.over) << end.last;
    EXPECT_EQ(s.finish(), 0);
  }
}

TEST(BrokenConsoleTest, StreamsLeftNonBlockingAreWaitedOn) {
  Session s(ChildSetup{.nonBlocking = true});
  s.readUntil("> (y/N) ");
  s.send("y\n");
  s.readUntil("> ");
  s.send("1\n");
  const std::string first = s.readUntil(STEP_PROMPT_TEXT);
  // Far more than a pipe holds, both ways: the game has to wait for input and for room.
  const std::string step(4 << 20, 'x');
  s.send(step + "\n");
  EXPECT_TRUE(s.readUntil(STEP_PROMPT_TEXT) == "You went " + step + ". \n" + first);
  s.closeInput();
  EXPECT_EQ(s.finish(), 0);
}

TEST(TerminalTest, WholeGamesRunOnATerminal) {
  for (const auto& [choice, n] : {std::pair{1, 3}, std::pair{2, 5}}) {
    PtySession t;
    const WalkEnd end = walkRandomGame(t, choice, n);
    EXPECT_TRUE(end.over) << end.last;
    EXPECT_EQ(t.finish(), 0);
    EXPECT_EQ(t.rest(), "");
  }
}

TEST(TerminalTest, CtrlDEndsTheRunCleanly) {
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> before;  // lines typed, each up to a prompt
    std::string keys;
    std::string said;  // printed for a line that Ctrl-D cut short, before its screen again
  } cases[] = {
      {"at the start question", {}, "\x04", ""},
      {"at the menu", {{"y\n", "> "}}, "\x04", ""},
      {"at a step", {{"y\n", "> "}, {"1\n", STEP_PROMPT_TEXT}}, "\x04", ""},
      {"in the middle of an answer", {}, "maybe\x04\x04", INVALID},
      {"in the middle of a choice", {{"y\n", "> "}}, "3x\x04\x04", INVALID},
      {"in the middle of a step",
       {{"y\n", "> "}, {"1\n", STEP_PROMPT_TEXT}},
       "zz\x04\x04",
       "You went zz. \n"},
  };
  for (const auto& c : cases) {
    PtySession t;
    std::string screen = t.readUntil("> (y/N) ");
    for (const auto& [line, prompt] : c.before) {
      t.send(line);
      screen = t.readUntil(prompt);
    }
    t.send(c.keys);
    EXPECT_EQ(t.finish(), 0) << c.name;
    EXPECT_EQ(t.rest(), c.said.empty() ? "\n" : c.said + screen + "\n") << c.name;
  }
}

TEST(TerminalTest, HangingUpEndsTheRun) {
  PtySession t;
  t.readUntil("> (y/N) ");
  t.send("y\n");
  t.readUntil("> ");
  t.send("1\n");
  t.readUntil(STEP_PROMPT_TEXT);
  t.hangUp();
  // The hang-up ends the game: its signal as a server that stops does (status 0), or, when the
  // kernel wakes the read with an error before it sends the signal, the failed read (status 1).
  // One that went on waiting for a terminal that is gone would be killed at the deadline, which
  // fails the test.
  const int status = t.finish(std::chrono::seconds(10));
  EXPECT_TRUE(status == 0 || status == 1) << status;
}

}  // namespace
