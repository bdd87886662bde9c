// Random games played to their end through the real program, checked against the log record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "game_walker.hpp"

namespace {

struct Record {
  std::string hex;
  int mines, flags;
};

Record parseRecord(const std::string& err) {
  static const std::regex shape(
      R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} \n([0-9a-f]{32})\nMines:(\d+) Flags:(\d+)\n)");
  std::smatch parts;
  EXPECT_TRUE(std::regex_match(err, parts, shape)) << err;
  if (parts.empty()) return {};
  return {parts[1], std::stoi(parts[2]), std::stoi(parts[3])};
}

// Plays one game to its end; returns the last line the game printed.
std::string playOne(int choice, int n) {
  Session s;
  const WalkEnd end = walkRandomGame(s, choice, n);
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
    const bool hard = game % 2 == 1;
    const std::string last = playOne(hard ? 2 : 1, hard ? 5 : 3);
    ASSERT_NE(last, "walked every cell") << "a game with no flag and no bomb cannot end";
    (last.find("boom") != std::string::npos ? lost : won)++;
  }
  EXPECT_GT(won, 0);
  EXPECT_GT(lost, 0);
}

// The local date and time at `at` as the record's first line shows it.
std::string recordPrefix(std::time_t at) {
  std::tm local{};
  localtime_r(&at, &local);
  char text[32];
  return std::string(text, std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S \n", &local));
}

// The record carries local time: in a zone 5 hours 45 minutes east of UTC (given as a rule, so
// that no time zone database is needed), every field of the time a record written in UTC or with
// a whole-hour slip would show differs.
TEST(RandomGameTest, TheRecordShowsTheLocalDateAndTime) {
  const char* const saved = std::getenv("TZ");
  const std::string before_zone = saved ? saved : "";
  setenv("TZ", "XXT-5:45", 1);
  tzset();
  const std::time_t from = std::time(nullptr);
  const RunResult r = runWith("y\n1\n");
  const std::time_t to = std::time(nullptr);
  std::vector<std::string> stamps;
  for (std::time_t t = from; t <= to; ++t) stamps.push_back(recordPrefix(t));
  saved ? setenv("TZ", before_zone.c_str(), 1) : unsetenv("TZ");
  tzset();

  const std::string shown = r.err.substr(0, r.err.find('\n') + 1);
  EXPECT_NE(std::find(stamps.begin(), stamps.end(), shown), stamps.end())
      << "record starts " << testing::PrintToString(shown) << ", local time was "
      << testing::PrintToString(stamps.front());
}

}  // namespace
