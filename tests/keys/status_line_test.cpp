#include "status_line.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// At each width the words shorten first; then the position, the time, the steps and the message
// go, in that order; the count stays.
TEST(StatusLineTest, NarrowWindowsShortenTheWordsAndKeepTheCount) {
  const StatusFigures figures{3, 12, 248, 125, 17, 40, 64, true};
  const struct {
    std::size_t width;
    std::string message;
    std::string line;
  } cases[] = {
      {99, "Sorry, can't move left.",
       "Flags 3/12  Steps 248  Cell 17,40 of 64  Time 2:05  Sorry, can't move left."},
      {99, "", "Flags 3/12  Steps 248  Cell 17,40 of 64  Time 2:05"},
      {39, "", "F 3/12  S 248  17,40/64  2:05"},
      {39, "you found a flag", "F 3/12  S 248  2:05  you found a flag"},
      {39, "Sorry, can't move left.", "F 3/12  S 248  Sorry, can't move left."},
      {19, "", "F 3/12  S 248  2:05"},
      {19, "Sorry, can't move left.", "F 3/12  S 248  2:05"},
      {29, "a message longer than the line is wide", "F 3/12  S 248  17,40/64  2:05"},
      {13, "", "F 3/12  S 248"},
      {12, "", "F 3/12"},
      {6, "", "F 3/12"},
      {4, "", "F 3/"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(statusLine(figures, c.message, c.width), c.line) << c.width << " " << c.message;
}

TEST(StatusLineTest, AMazeThatCannotBeWonSaysSoInTheCount) {
  const StatusFigures figures{0, 0, 0, 0, 1, 1, 3, false};
  EXPECT_EQ(statusLine(figures, "", 99),
            "Flags 0/0, cannot be won  Steps 0  Cell 1,1 of 3  Time 0:00");
  EXPECT_EQ(statusLine(figures, "", 39), "0/0 no win  S 0  1,1/3  0:00");
  EXPECT_EQ(statusLine(figures, "", 19), "0/0 no win  S 0");
}

TEST(StatusLineTest, TheTimeIsMinutesAndSeconds) {
  for (const auto& [seconds, shown] :
       {std::pair{0, "0:00"}, {9, "0:09"}, {60, "1:00"}, {599, "9:59"}, {3725, "62:05"}})
    EXPECT_EQ(minutesAndSeconds(seconds), shown);
}

}  // namespace
