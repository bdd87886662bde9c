/*
 * Checks which curses key codes a KeyDecoder gives for raw terminal bytes, whole or cut across
 * reads. keysOf feeds a fresh decoder piece by piece, draining it after each, and then forces out
 * what is still held. The last test drives the decoder directly to see what it holds while a
 * sequence is unfinished.
 */
#include "key_decoder.hpp"

#include <curses.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every key the decoder gives for bytes that came in these pieces; none held back at the end
// when `complete`.
std::vector<int> keysOf(const std::vector<std::string>& pieces, bool complete = true) {
  KeyDecoder keys;
  keys.learn("\x1b[1;2A", KEY_SR);
  std::vector<int> out;
  for (const std::string& piece : pieces) {
    keys.feed(piece);
    while (const std::optional<int> key = keys.next(false)) out.push_back(*key);
  }
  // The loop ends on holdsPart and not on a missing key, since next(true) may give none.
  while (complete && keys.holdsPart())
    if (const std::optional<int> key = keys.next(true)) out.push_back(*key);
  return out;
}

TEST(KeyDecoderTest, ArrowsInBothFormsAndPlainKeys) {
  using Keys = std::vector<int>;
  // The byte 0xe9 must come out as 233; taken as a signed char it would be -23.
  const struct {
    const char* name;
    std::vector<std::string> pieces;
    Keys keys;
  } cases[] = {
      {"letters", {"wasd"}, {'w', 'a', 's', 'd'}},
      {"normal mode", {"\x1b[A\x1b[B\x1b[C\x1b[D"}, {KEY_UP, KEY_DOWN, KEY_RIGHT, KEY_LEFT}},
      {"keypad mode", {"\x1bOA\x1bOD"}, {KEY_UP, KEY_LEFT}},
      {"learnt from the terminal", {"\x1b[1;2Aq"}, {KEY_SR, 'q'}},
      {"a sequence in two reads", {"x\x1b[", "Aq"}, {'x', KEY_UP, 'q'}},
      {"a sequence in three reads", {"\x1b", "O", "C"}, {KEY_RIGHT}},
      {"an unknown sequence dropped whole", {"\x1b[15~d\x1bOPa"}, {'d', 'a'}},
      {"a lone escape key", {"\x1b"}, {27}},
      {"escape then a letter", {"\x1bq"}, {27, 'q'}},
      {"a flood", {std::string(300, 'd')}, Keys(300, 'd')},
      {"bytes above 127", {"\xe9"}, {0xe9}},
  };
  for (const auto& c : cases) EXPECT_EQ(keysOf(c.pieces), c.keys) << c.name;
}

TEST(KeyDecoderTest, APartOfASequenceWaitsForTheRest) {
  KeyDecoder keys;
  keys.feed("\x1b[");
  EXPECT_EQ(keys.next(false), std::nullopt);
  EXPECT_TRUE(keys.holdsPart());
  EXPECT_FALSE(keys.holdsKey());
  // Completes the sequence, so holdsKey turns true before next takes the key.
  keys.feed("B");
  EXPECT_TRUE(keys.holdsKey());
  EXPECT_EQ(keys.next(false), KEY_DOWN);
  EXPECT_FALSE(keys.holdsPart());
}

}  // namespace
