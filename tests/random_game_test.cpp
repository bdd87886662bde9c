// Random games played to their end through the real program, checked against the log record.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "child_process.hpp"
#include "game_walker.hpp"

namespace {

struct Record {
  std::string hex;
  int mines, flags;
};

// The whole of err must match, so one stray line on the error stream fails the game. The pattern
// is static, compiled once for all the games.
Record parseRecord(const std::string& err) {
  static const std::regex shape(
      R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} \n([0-9a-f]{32})\nMines:(\d+) Flags:(\d+)\n)");
  std::smatch parts;
  EXPECT_TRUE(std::regex_match(err, parts, shape)) << err;
  // EXPECT_TRUE does not stop the function, so this keeps a failed match from reaching std::stoi
  // with empty text.
  if (parts.empty()) return {};
  return {parts[1], std::stoi(parts[2]), std::stoi(parts[3])};
}

// Plays one game to its end; returns the last line the game printed.
std::string playOne(int choice, int n) {
  Session s;
  const WalkEnd end = walkRandomGame(s, choice, n);
  // An unfinished game has no exit status or record to check; the caller's ASSERT_NE deals with
  // the text.
  if (!end.over) return end.last;
  EXPECT_EQ(s.finish(), 0);
  const Record record = parseRecord(s.err());
  EXPECT_EQ(record.flags, end.all);
  if (end.last.starts_with("The Game is over: Flag!  ")) {
    EXPECT_EQ(end.last,
              "The Game is over: Flag!  You have successfully collected all the flags. Your fake "
              "flag is fakeflag{" +
                  record.hex + "}\n");
  }
  return end.last;
}

TEST(RandomGameTest, GamesEndOnABombOrWithTheLoggedAccumulator) {
  int won = 0, lost = 0;
  for (int game = 0; game < 150; ++game) {
    // Even games play choice 1 with size 3, odd ones choice 2 with size 5: 75 of each.
    const bool hard = game % 2 == 1;
    const std::string last = playOne(hard ? 2 : 1, hard ? 5 : 3);
    ASSERT_NE(last, "walked every cell") << "a game with no flag and no bomb cannot end";
    (last.find("boom") != std::string::npos ? lost : won)++;
  }
  EXPECT_GT(won, 0);
  EXPECT_GT(lost, 0);
}

}  // namespace
