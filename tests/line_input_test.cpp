#include "line_input.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// A source that hands out its text in pieces of at most `piece` bytes, as a pipe might.
LineReader readerOver(std::string text, std::size_t piece) {
  auto state = std::make_shared<std::pair<std::string, std::size_t>>(std::move(text), 0);
  return LineReader([state, piece](char* buffer, std::size_t size) -> long {
    auto& [all, at] = *state;
    const std::size_t n = std::min({size, piece, all.size() - at});
    std::memcpy(buffer, all.data() + at, n);
    at += n;
    return static_cast<long>(n);
  });
}

std::vector<std::string> allLines(LineReader reader) {
  std::vector<std::string> out;
  std::string line;
  while (reader.next(line) == LineReader::Status::Line) out.push_back(line);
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
  std::string line;
  EXPECT_EQ(reader.next(line), LineReader::Status::Line);
  EXPECT_EQ(reader.next(line), LineReader::Status::End);
  EXPECT_EQ(reader.next(line), LineReader::Status::End);
  EXPECT_EQ(readerOver("", 1).next(line), LineReader::Status::End);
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
  std::string line;
  EXPECT_EQ(reader.next(line), LineReader::Status::Failed);
  EXPECT_EQ(reader.errorNumber(), EIO);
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
