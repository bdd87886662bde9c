// Input no player means to send, sent anyway: binary, broken UTF-8, lines of any length, input
// that stops anywhere. Each line is just another answer or step, passed on unchanged, and memory
// follows the longest line.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "child_process.hpp"
#include "game_walker.hpp"
#include "line_input.hpp"
#include "sanitizer.hpp"
#include "screen_texts.hpp"

namespace {

constexpr std::size_t MiB = 1 << 20;

// n random bytes, without line feeds unless asked for.
std::string randomBytes(std::size_t n, bool lineFeeds, unsigned seed) {
  std::mt19937 engine(seed);
  std::string bytes(n, '\0');
  for (char& c : bytes) do
      c = static_cast<char>(engine());
    while (c == '\n' && !lineFeeds);
  return bytes;
}

std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size() - 1) + 1;
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end);
  }
  return lines;
}

// The game's first screen (drawing, count line, step prompt), starting at byte `from` of out.
std::string firstScreen(const std::string& out, std::size_t from) {
  const std::size_t end = out.find(STEP_PROMPT_TEXT, from);
  return end == std::string::npos ? "" : out.substr(from, end + STEP_PROMPT_TEXT.size() - from);
}

// Where two long texts part, for a failure message that fits on a screen.
std::string whereTheyPart(const std::string& got, const std::string& want) {
  std::size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  return "sizes " + std::to_string(got.size()) + " and " + std::to_string(want.size()) +
         ", first difference at byte " + std::to_string(at) + ": got " +
         testing::PrintToString(got.substr(at, 40)) + ", want " +
         testing::PrintToString(want.substr(at, 40));
}

TEST(HostileInputTest, OddBytesAreAnswersAndStepsLikeAnyOtherText) {
  const struct {
    const char* name;
    std::string lines;
  } cases[] = {
      {"NUL bytes", std::string("\0\n\0y\0\n \0 \n", 10)},
      {"invalid UTF-8",
       "\xff\xfe\n\xc0\xa0y\n\xed\xa0\x80\n\xe2\x80\n\xf4\x90\x80\x80\n\xe2\xe2\x80\x80\n"},
      {"control characters and escape sequences", "\x1b[2J\x1b[H\n\a\b\x7f\x04\x03\n\r\n"},
      {"random binary", randomBytes(64 * 1024, true, 4) + "\n"},
  };
  for (const auto& c : cases) {
    std::string banner, menu, steps;
    for (std::string_view line : linesOf(c.lines)) {
      const std::string text(trimSpace(line));
      for (const char* valid : {"y", "N", "1", "2", "3", "4", "w", "a", "s", "d"})
        ASSERT_NE(text, valid) << c.name << ": a line that is a valid answer tests nothing here";
      banner += BANNER + INVALID;
      menu += MENU + INVALID;
      steps += "You went " + text + ". \n";
    }
    const RunResult r = runWith(c.lines + "y\n" + c.lines + "1\n" + c.lines);
    const std::string before = banner + BANNER + menu + MENU;
    const std::string first = firstScreen(r.out, before.size());
    ASSERT_NE(first, "") << c.name;
    // Nothing moves the player, so every screen after a step repeats the first.
    std::string want = before + first;
    for (std::string_view said : linesOf(steps)) want.append(said).append(first);
    want += "\n";
    EXPECT_TRUE(r.out == want) << c.name << ": " << whereTheyPart(r.out, want);
    EXPECT_EQ(r.status, 0) << c.name;
  }
}

TEST(HostileInputTest, AHundredMegabyteLineCostsMemoryInProportion) {
  releaseFreedMemoryInChildren();
  std::string block = randomBytes(MiB, false, 7);
  block.front() = block.back() = 'x';  // nothing to trim
  constexpr std::size_t BLOCKS = 100;
  const RunResult r =
      runFed({{block, BLOCKS}, {"\ny\n"}, {block, BLOCKS}, {"\n1\n"}, {block, BLOCKS}, {"\n"}});

  const std::string before = BANNER + INVALID + BANNER + MENU + INVALID + MENU;
  ASSERT_EQ(r.out.substr(0, before.size()), before);
  const std::string first = firstScreen(r.out, before.size());
  ASSERT_NE(first, "");
  const std::string said = "You went ";
  const std::string after = ". \n" + first + "\n";
  ASSERT_EQ(r.out.size(), before.size() + first.size() + said.size() + BLOCKS * MiB + after.size());
  std::size_t at = before.size() + first.size();
  EXPECT_EQ(r.out.compare(at, said.size(), said), 0);
  at += said.size();
  for (std::size_t k = 0; k < BLOCKS; ++k, at += MiB)
    ASSERT_EQ(r.out.compare(at, MiB, block), 0) << "the step's text changed in its megabyte " << k;
  EXPECT_EQ(r.out.substr(at), after);
  EXPECT_EQ(r.status, 0);
  EXPECT_LT(r.max_rss_kb * 1024, 2 * BLOCKS * MiB)
      << "peak resident memory " << r.max_rss_kb << " kB";
}

TEST(HostileInputTest, EndOfInputAnywhereInAGameEndsItWithALineEnd) {
  const struct {
    const char* name;
    std::string input;                // after "y", "1"
    std::optional<std::string> step;  // the step the last piece makes, if any
  } cases[] = {
      {"at the step prompt", "", std::nullopt},
      {"in the middle of a step", "zz", "zz"},
      {"after blanks only", " \t", ""},
      {"after a carriage return", "x\r", "x"},
      {"inside a UTF-8 character", "\xe2\x80", "\xe2\x80"},
      {"after a NUL byte", std::string("\0", 1), std::string("\0", 1)},
  };
  for (const auto& c : cases) {
    const RunResult r = runWith("y\n1\n" + c.input);
    const std::string before = BANNER + MENU;
    const std::string first = firstScreen(r.out, before.size());
    ASSERT_NE(first, "") << c.name;
    std::string want = before + first;
    if (c.step) want += "You went " + *c.step + ". \n" + first;
    EXPECT_EQ(r.out, want + "\n") << c.name;
    EXPECT_EQ(r.status, 0) << c.name;
  }
  const RunResult r = runWith("y\n3x");  // the middle of a menu choice
  EXPECT_EQ(r.out, BANNER + MENU + INVALID + MENU + "\n");
  EXPECT_EQ(r.status, 0);
}

TEST(HostileInputTest, AnEndlessLineEndsTheRunWithAMessageWhenMemoryRunsOut) {
#ifdef UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizers need more address space than the limit leaves";
#endif
  Session s(ChildSetup{.addressSpaceLimit = 256 * MiB});
  s.readUntil("> (y/N) ");
  ASSERT_TRUE(s.floodOneLine(std::chrono::minutes(1))) << "still reading one line after a minute";
  EXPECT_EQ(s.finish(), 1);
  EXPECT_EQ(s.err(), "out of memory\n");
}

}  // namespace
