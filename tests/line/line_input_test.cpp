#include "line_input.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include "text_source.hpp"

namespace {

LineReader readerOver(std::string text, std::size_t piece) {
  return LineReader(piecesOf(std::move(text), piece));
}

// What a reply shows a test: the line as it came, "(cut)" behind one that was cut, or why none
// came.
std::string said(const Reply& reply) {
  if (const Line* line = reply.line()) return line->cut ? line->text + "(cut)" : line->text;
  if (reply.why() == NoLine::ReadFailed) return "(failed: " + reply.failure().why + ")";
  constexpr std::array<const char*, 3> NO_LINE = {"(end)", "(idle)",
                                                  "(stopped)"};  // NoLine's order
  return NO_LINE.at(static_cast<std::size_t>(reply.why()));
}

std::vector<std::string> allLines(LineReader reader) {
  std::vector<std::string> out;
  for (Reply reply = reader.next(); const Line* line = reply.line(); reply = reader.next())
    out.push_back(line->text);
  return out;
}

TEST(LineReaderTest, SplitsAfterEachLineFeedWhateverTheChunking) {
  const std::string input = "y\n 3 \r\n\nd\nlast without end";
  const std::vector<std::string> expected = {"y\n", " 3 \r\n", "\n", "d\n", "last without end"};
  for (std::size_t piece : {1, 2, 3, 7, 1 << 20})
    EXPECT_EQ(allLines(readerOver(input, piece)), expected) << piece;
}

TEST(LineReaderTest, EndOnlyWhenNoByteOfANewLineCame) {
  LineReader reader = readerOver("a\n", 100);
  EXPECT_EQ(said(reader.next()), "a\n");
  EXPECT_EQ(said(reader.next()), "(end)");
  EXPECT_EQ(said(reader.next()), "(end)");
  EXPECT_EQ(said(readerOver("", 1).next()), "(end)");
}

TEST(LineReaderTest, LongLinesAndNulBytesPassWhole) {
  std::string big(3'000'000, 'w');
  big[12345] = '\0';
  const auto lines = allLines(readerOver(big + "\nd\n", 65536));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], big + "\n");
  EXPECT_EQ(lines[1], "d\n");
}

TEST(LineReaderTest, FailureIsReportedWithItsReason) {
  int calls = 0;
  LineReader reader([&calls](char* buffer, std::size_t) -> long {
    if (calls++ == 0) {
      buffer[0] = 'x';
      return 1;
    }
    errno = EIO;
    return -1;
  });
  const Reply reply = reader.next();
  EXPECT_EQ(said(reply), "(failed: read: " + std::string(std::strerror(EIO)) + ")");
  EXPECT_EQ(reply.failure().error, EIO);
  EXPECT_EQ(said(reader.next()), said(reply)) << "a failed input stays failed";
}

TEST(TrimSpaceTest, Cases) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {" y ", "y"},
      {"y\r\n", "y"},
      {"\t\v\f 2 \n", "2"},
      {"", ""},
      {"   ", ""},
      {"a b", "a b"},
      {"\xC2\xA0"
       "d"
       "\xE3\x80\x80",
       "d"},  // no-break and ideographic space
      {"\xE2\x80\x80\xE2\x80\x8A"
       "s"
       "\xC2\x85",
       "s"},  // en quad, hair space, next line
      {"\xE1\x9A\x80\xE2\x80\xA8\xE2\x80\xA9"
       "w"
       "\xE2\x80\xAF\xE2\x81\x9F",
       "w"},
      {"\xE2\x80\x8B"
       "a",
       "\xE2\x80\x8B"
       "a"},  // zero-width space is not white space
      {"\xA0"
       "a"
       "\xA0",
       "\xA0"
       "a"
       "\xA0"},  // a lone continuation byte is not
      {"\xC0\xA0"
       "a",
       "\xC0\xA0"
       "a"},                       // nor an overlong blank
      {"a\xE2\x80", "a\xE2\x80"},  // nor a cut-off character
      {"\xE2"
       "\xE2\x80\x80",
       "\xE2"},  // a stray lead byte stays, the space goes
      {std::string_view("\0y\0", 3), std::string_view("\0y\0", 3)},
  };
  for (const auto& [in, out] : cases)
    EXPECT_EQ(trimSpace(in), out) << testing::PrintToString(std::string(in));
}

// Every character of the trimming set, alone at either end and at both: a table entry that is
// missing or off by one byte leaves that character standing in the answer.
TEST(TrimSpaceTest, EveryWhiteSpaceCharacterAtEitherEnd) {
  const std::string_view spaces[] = {
      " ",      "\t",     "\n",     "\v",     "\f",     "\r",     "\xC2\x85", "\u00A0", "\u1680",
      "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006",   "\u2007", "\u2008",
      "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000",
  };
  for (const std::string_view s : spaces) {
    const std::string space(s);
    EXPECT_EQ(trimSpace(space + "y"), "y") << testing::PrintToString(space);
    EXPECT_EQ(trimSpace("y" + space), "y") << testing::PrintToString(space);
    EXPECT_EQ(trimSpace(space + space + "d d" + space), "d d") << testing::PrintToString(space);
    EXPECT_EQ(trimSpace(space), "") << testing::PrintToString(space);
  }
}

// Neighbours of the set in the code charts, and characters other tables count as blanks, which
// Unicode does not class as White_Space: they stay.
TEST(TrimSpaceTest, CharactersOutsideTheSetStay) {
  const std::string_view others[] = {
      "\x1C",   "\x1F",   "\x7F",   "\xC2\x84", "\xC2\x86", "\u00A1", "\u167F", "\u180E", "\u1FFF",
      "\u200B", "\u2027", "\u202A", "\u202E",   "\u205E",   "\u2060", "\u2FFF", "\u3001", "\uFEFF",
  };
  for (const std::string_view s : others) {
    const std::string other(s);
    EXPECT_EQ(trimSpace(other + "y" + other), other + "y" + other) << testing::PrintToString(other);
  }
}

}  // namespace

// Limits: the longest line and the idle timeout, as a host sets them for players on a socket.
namespace {

// Hands out text in pieces of at most `piece` bytes to a reader of the given chunk and limits.
LineReader limitedReader(std::string text, std::size_t piece, std::size_t chunk,
                         LineReader::Limits limits) {
  LineReader reader(piecesOf(std::move(text), piece), chunk);
  reader.setLimits(limits);
  return reader;
}

using CutLines = std::vector<std::pair<std::string, bool>>;  // each line, and whether it was cut

CutLines linesWithCuts(LineReader reader) {
  CutLines out;
  for (Reply reply = reader.next(); const Line* line = reply.line(); reply = reader.next())
    out.emplace_back(line->text, line->cut);
  return out;
}

TEST(LineReaderLimitsTest, LongerLinesAreCutToTheLimitAndTheRestDropped) {
  const struct {
    std::string input;
    std::size_t longest;
    CutLines lines;
  } cases[] = {
      {"abcd\nx\n", 4, {{"abcd\n", false}, {"x\n", false}}},
      {"abcde\nx\n", 4, {{"abcd", true}, {"x\n", false}}},
      {"abcd", 4, {{"abcd", false}}},
      {"abcdefgh", 4, {{"abcd", true}}},
      // Blanks count: trimming the cut line must not turn it into a valid answer.
      {"y" + std::string(50, ' ') + "\nN\n", 8, {{"y       ", true}, {"N\n", false}}},
      {"ab\n" + std::string(100, 'w') + "\r\n\nd",
       3,
       {{"ab\n", false}, {"www", true}, {"\n", false}, {"d", false}}},
  };
  for (const auto& c : cases)
    for (std::size_t piece : {1, 3, 5, 1 << 20})
      for (std::size_t chunk : {std::size_t{2}, std::size_t{7}, LineReader::CHUNK})
        EXPECT_EQ(linesWithCuts(limitedReader(c.input, piece, chunk, {.longest_line = c.longest})),
                  c.lines)
            << testing::PrintToString(c.input) << " piece " << piece << " chunk " << chunk;
}

long peakResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST(LineReaderLimitsTest, AnEndlessLineIsReadInBoundedMemory) {
  // 512 MiB of one line, made as it is read: held whole, it would raise the peak by as much.
  constexpr std::size_t TOTAL = std::size_t{512} << 20;
  std::size_t sent = 0;
  LineReader reader(
      [&sent](char* buffer, std::size_t size) -> long {
        if (sent == TOTAL) return 0;
        const std::size_t n = std::min(size, TOTAL - sent);
        std::memset(buffer, 'w', n);
        if (sent + n == TOTAL) buffer[n - 1] = '\n';
        sent += n;
        return static_cast<long>(n);
      },
      1 << 16);
  reader.setLimits({.longest_line = 4096});
  const long before = peakResidentKiB();
  const Reply reply = reader.next();
  EXPECT_LT(peakResidentKiB() - before, 64 * 1024);
  ASSERT_TRUE(reply.line());
  EXPECT_EQ(reply.line()->text, std::string(4096, 'w'));
  EXPECT_TRUE(reply.line()->cut);
  EXPECT_EQ(sent, TOTAL);
  EXPECT_EQ(said(reader.next()), "(end)");
}

// A scripted source: each event is either input handed to one read or an idle period that runs
// out the line's time. Every other wait takes a second.
struct Script {
  std::vector<std::string> events;  // "" stands for an idle period
  std::size_t at = 0;
  std::vector<std::chrono::nanoseconds> lefts;  // the time left at each wait
  int eagain_before_each_read = 0;
  int eagain_left = 0;
};

LineReader scriptedReader(Script& script, std::chrono::milliseconds idle) {
  LineReader reader([&script](char* buffer, std::size_t size) -> long {
    if (script.eagain_left-- > 0) {
      errno = EAGAIN;
      return -1;
    }
    script.eagain_left = script.eagain_before_each_read;
    if (script.at == script.events.size()) return 0;
    const std::string& piece = script.events[script.at++];
    const std::size_t n = std::min(size, piece.size());
    std::memcpy(buffer, piece.data(), n);
    return static_cast<long>(n);
  });
  reader.setLimits({.idle = idle}, [&script](std::chrono::nanoseconds& left) {
    script.lefts.push_back(left);
    if (script.at < script.events.size() && script.events[script.at].empty()) {
      ++script.at;
      left = std::chrono::nanoseconds::zero();
      return Waited::TimedOut;
    }
    left -= std::chrono::seconds(1);
    return Waited::Ready;
  });
  return reader;
}

TEST(LineReaderLimitsTest, TimingOutKeepsWhatCameOfTheLine) {
  Script script;
  script.events = {"y\npar", "", "tial\n", ""};
  LineReader reader = scriptedReader(script, std::chrono::seconds(30));
  EXPECT_EQ(said(reader.next()), "y\n");
  EXPECT_EQ(said(reader.next()), "(idle)");
  EXPECT_EQ(said(reader.next()), "partial\n");
  EXPECT_EQ(said(reader.next()), "(idle)");
  EXPECT_EQ(said(reader.next()), "(end)");
}

TEST(LineReaderLimitsTest, OneIdlePeriodPerLineNotPerRead) {
  using std::chrono::seconds;
  Script script;
  script.events = {"a", "b", "c\n", "d\n"};
  LineReader reader = scriptedReader(script, seconds(30));
  EXPECT_EQ(said(reader.next()), "abc\n");
  const std::vector<std::chrono::nanoseconds> trickle = {seconds(30), seconds(29), seconds(28)};
  EXPECT_EQ(script.lefts, trickle) << "a trickle must not stretch the line's time";
  EXPECT_EQ(said(reader.next()), "d\n");
  EXPECT_EQ(script.lefts.back(), seconds(30)) << "each line gets its own period";
}

TEST(LineReaderLimitsTest, WouldBlockGoesBackToWaiting) {
  Script script;
  script.events = {"w\n"};
  script.eagain_before_each_read = script.eagain_left = 2;
  LineReader reader = scriptedReader(script, std::chrono::seconds(30));
  EXPECT_EQ(said(reader.next()), "w\n");
  EXPECT_EQ(script.lefts.size(), 3u);
}

// The real descriptor path: a non-blocking pipe that stays silent, with signals interrupting the
// wait all along, still times out, and not before its time.
TEST(LineReaderLimitsTest, ASilentDescriptorTimesOutDespiteSignals) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_NONBLOCK), 0);
  struct sigaction tick {};
  tick.sa_handler = [](int) {};
  struct sigaction old {};
  sigaction(SIGALRM, &tick, &old);  // no SA_RESTART: every tick interrupts the wait
  itimerval every5ms{{0, 5000}, {0, 5000}};
  setitimer(ITIMER_REAL, &every5ms, nullptr);

  LineReader reader = LineReader::forFd(ends[0], {.idle = std::chrono::milliseconds(120)});
  ASSERT_EQ(::write(ends[1], "d\nsto", 5), 5);
  EXPECT_EQ(said(reader.next()), "d\n");
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(said(reader.next()), "(idle)");
  EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(120));
  ASSERT_EQ(::write(ends[1], "p\n", 2), 2);
  EXPECT_EQ(said(reader.next()), "stop\n");
  ::close(ends[1]);
  EXPECT_EQ(said(reader.next()), "(end)");

  itimerval off{};
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &old, nullptr);
  ::close(ends[0]);
}

// A stop (a stopping server, the run time) ends the wait for a line on a blocking descriptor with
// no idle limit, and wins over input that comes with it: an ending game takes no more steps.
TEST(LineReaderLimitsTest, AStopEndsTheWaitForALineAndWinsOverInput) {
  int input[2];
  ASSERT_EQ(::pipe(input), 0);
  const Result<std::unique_ptr<StopSource>> stops = StopSource::open();
  ASSERT_TRUE(stops) << stops.why();
  LineReader reader = LineReader::forFd(input[0], {.stops = stops->get()});
  ASSERT_EQ(::write(input[1], "d\n", 2), 2);
  EXPECT_EQ(said(reader.next()), "d\n");
  std::thread signal([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::kill(::getpid(), SIGTERM);
  });
  EXPECT_EQ(said(reader.next()), "(stopped)");
  signal.join();
  ASSERT_EQ(::write(input[1], "w\n", 2), 2);
  EXPECT_EQ(said(reader.next()), "(stopped)");
  for (const int end : {input[0], input[1]}) ::close(end);
}

}  // namespace
