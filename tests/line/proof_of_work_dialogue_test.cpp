// The proof of work before the banner, played as a client would: kCTF's prompt byte for byte, an
// answer found by an independent solver in Python (tests/support/kctf_solve.py) passing to the
// banner, and every other answer or lack of one ending the game with one line.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "screen_texts.hpp"

namespace {

const std::string HEAD =
    "== proof-of-work: enabled ==\n"
    "please solve a pow first\n"
    "You can run the solver with:\n"
    "    python3 <(curl -sSL https://goo.gle/kctf-pow) solve ";
const std::string TAIL = "\n===================\n\nSolution? ";
const std::string FAIL = "Proof-of-work fail\n";

// The challenge in the prompt that opens out, which must be kCTF's byte for byte around it; empty
// when it is not.
std::string challengeIn(const std::string& out) {
  const std::size_t end = out.find(TAIL, HEAD.size());
  if (!out.starts_with(HEAD) || end == std::string::npos) return "";
  const std::string challenge = out.substr(HEAD.size(), end - HEAD.size());
  static const std::regex shape(R"(s\.[A-Za-z0-9+/]+\.[A-Za-z0-9+/]+)");
  return std::regex_match(challenge, shape) ? challenge : "";
}

bool havePython() {
  return std::system("python3 -c '' >/dev/null 2>&1") == 0;
}

// The answer the Python solver finds; `fewest` asks for the other solvers' encoding.
std::string pythonSolution(const std::string& challenge, bool fewest) {
  const std::string command =
      std::string("python3 ") + KCTF_SOLVER + (fewest ? " --fewest " : " ") + challenge;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  std::string answer;
  char buffer[512];
  for (std::size_t n; pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
    answer.append(buffer, n);
  if (!answer.empty() && answer.back() == '\n') answer.pop_back();
  return answer;
}

std::vector<std::string> withProof(const std::string& difficulty, std::vector<std::string> more) {
  more.insert(more.begin(), {"--proof-of-work", difficulty});
  return more;
}

TEST(ProofOfWorkDialogueTest, AnIndependentSolversAnswerLeadsToTheBanner) {
  if (!havePython()) GTEST_SKIP() << "no python3";
  // Half of all challenges end the check at x and half at -x: three of each difficulty, in both
  // encodings, meet both.
  for (const char* difficulty : {"1", "2", "3", "10"}) {
    for (const bool fewest : {false, true, false}) {
      Session game(ChildSetup{.dir = LEVELS_DIR, .args = withProof(difficulty, {})});
      const std::string prompt = game.readUntil("Solution? ");
      const std::string challenge = challengeIn(prompt);
      ASSERT_FALSE(challenge.empty()) << prompt;
      const std::string answer = pythonSolution(challenge, fewest);
      ASSERT_TRUE(answer.starts_with("s.")) << challenge << ": " << answer;
      // kCTF reads until a line that is not blank.
      game.send(" \n\n" + answer + "\r\n");
      EXPECT_EQ(game.readUntil(BANNER), "Correct\n" + BANNER) << challenge << " " << answer;
      game.send("N\n");
      EXPECT_EQ(game.readUntil("Bye!\n\n"), "Bye!\n\n");
      game.closeInput();
      EXPECT_EQ(game.finish(), 0);
      EXPECT_EQ(game.err(), "");
    }
  }
}

// Blanks around an answer are trimmed; but a line longer than the longest is cut, and answers
// nothing, even when the bytes kept would solve the challenge.
TEST(ProofOfWorkDialogueTest, AnOverLongLineFailsWhateverItStartsWith) {
  if (!havePython()) GTEST_SKIP() << "no python3";
  const std::string blanks(500, ' ');
  for (const char* longest : {"1000", "300"}) {
    Session game(ChildSetup{.dir = LEVELS_DIR, .args = withProof("5", {"--max-line", longest})});
    const std::string challenge = challengeIn(game.readUntil("Solution? "));
    ASSERT_FALSE(challenge.empty());
    game.send(pythonSolution(challenge, false) + blanks + "\n");
    const std::string reply = longest == std::string("1000") ? "Correct\n" + BANNER : FAIL;
    EXPECT_EQ(game.readUntil(reply), reply) << longest;
    game.closeInput();
    EXPECT_EQ(game.finish(), 0);
  }
}

TEST(ProofOfWorkDialogueTest, EveryOtherAnswerEndsTheGameWithOneLine) {
  const struct {
    std::string name;
    std::vector<std::string> more_args;
    std::string input;
    std::string after_prompt;
  } cases[] = {
      {"a wrong solution", {}, "s.AAAA\n", FAIL},
      {"a malformed line", {}, "hello\n", FAIL},
      {"blank lines, then the answer of nothing", {}, "\n \t\n\r\ns.\n", FAIL},
      {"an answer the input ends in", {}, "s.AAAA", FAIL},
      {"no game after a failure", {}, "s.AAAA\ny\n1\n", FAIL},
      {"an over-long line", {"--max-line", "8"}, "s." + std::string(100000, 'A') + "\n", FAIL},
      {"input ended", {}, "", "\n"},
      {"input ended after blank lines", {}, "\n\n", "\n"},
  };
  for (const auto& c : cases) {
    const RunResult r = runWith(c.input, LEVELS_DIR, TRAPWALK_BIN, withProof("20", c.more_args));
    const std::string challenge = challengeIn(r.out);
    ASSERT_FALSE(challenge.empty()) << c.name << ": " << r.out;
    EXPECT_EQ(r.out, HEAD + challenge + TAIL + c.after_prompt) << c.name;
    EXPECT_EQ(r.err, "") << c.name;
    EXPECT_EQ(r.status, 0) << c.name;
  }
}

TEST(ProofOfWorkDialogueTest, TheIdleLimitAndTheRunTimeEndTheWait) {
  const struct {
    std::string option;
    std::string line;
  } cases[] = {
      {"--idle-timeout", "No input for 1 second: goodbye.\n"},
      {"--run-time", "Time is up: goodbye.\n"},
  };
  for (const auto& c : cases) {
    Session game(ChildSetup{.dir = LEVELS_DIR, .args = withProof("1000000", {c.option, "1"})});
    const std::string prompt = game.readUntil("Solution? ");
    EXPECT_EQ(challengeIn(prompt).substr(0, 7), "s.D0JA.") << prompt;
    EXPECT_EQ(game.readUntil(c.line), "\n" + c.line) << c.option;
    EXPECT_EQ(game.finish(), 0) << c.option;
    EXPECT_EQ(game.err(), "") << c.option;
  }
}

TEST(ProofOfWorkDialogueTest, AChallengeNobodyCanReadIsAFailedWrite) {
  Session game(
      ChildSetup{.dir = LEVELS_DIR, .args = withProof("1", {}), .output = OutputStream::Full});
  game.closeInput();
  EXPECT_EQ(game.finish(), 1);
  EXPECT_EQ(game.err(), "write standard output: No space left on device\n");
}

TEST(ProofOfWorkDialogueTest, KeyPlayAndDifficultiesOutOfRangeAreRefused) {
  const struct {
    std::vector<std::string> args;
    std::string why;
  } cases[] = {
      {{"--proof-of-work", "0"},
       "--proof-of-work must be a whole number from 1 to 1000000, not '0'"},
      {{"--proof-of-work", "1000001"},
       "--proof-of-work must be a whole number from 1 to 1000000, not '1000001'"},
      {{"--keys", "--proof-of-work", "5"}, "--proof-of-work is for the line dialogue, not --keys"},
  };
  for (const auto& c : cases) {
    const RunResult r = runWith("", LEVELS_DIR, TRAPWALK_BIN, c.args);
    EXPECT_EQ(r.status, 64) << c.why;
    EXPECT_EQ(r.out, "") << c.why;
    EXPECT_EQ(r.err, "trapwalk: " + c.why + " (see trapwalk --help)\n");
  }
}

}  // namespace
