// What of a game's standard error reaches the gateway's log, and the outcome read from it: a game
// plays for a stranger, so its output is checked before a line of it is written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_output.hpp"

namespace {

using Lines = std::vector<std::string>;

const std::string kRecord =
    "2027/01/02 10:11:12 game ended: client=203.0.113.7 port=51234 game=menu:4 "
    "outcome=real-flag steps=95 seconds=12.345";

// Everything a game wrote, read in pieces of `piece` bytes, and the output's end.
Lines relayedOf(GameOutput& output, const std::string& written, std::size_t piece = 7) {
  Lines lines;
  for (std::size_t at = 0; at < written.size(); at += piece)
    for (std::string& line : output.take(std::string_view(written).substr(at, piece)))
      lines.push_back(std::move(line));
  for (std::string& line : output.finish()) lines.push_back(std::move(line));
  return lines;
}

TEST(GameOutput, RelaysCheckedLinesAndReadsTheRecordsOutcome) {
  const struct {
    const char* name;
    std::string written;
    Lines relayed;
    std::string outcome;
  } cases[] = {
      {"a record", kRecord + "\n", {kRecord}, "real-flag"},
      {"a message, then the record",
       "trapwalk: no level\n" + kRecord + "\n",
       {"trapwalk: no level", kRecord},
       "real-flag"},
      {"a last line without its end", "cut short", {"cut short"}, ""},
      {"control bytes and others", "\x1b[2Jcleared\r\x7f\xc3\xa9\n", {"?[2Jcleared????"}, ""},
      {"an outcome that is no word of a record",
       "2027/01/02 10:11:12 game ended: client=x outcome=winner steps=1\n",
       {"2027/01/02 10:11:12 game ended: client=x outcome=winner steps=1"},
       ""},
      {"outcome= outside a record", "outcome=real-flag \n", {"outcome=real-flag "}, ""},
      {"a line past the bound, cut and no record",
       kRecord.substr(0, 20) + " game ended: outcome=bomb " + std::string(400, 'x') + "\n",
       {(kRecord.substr(0, 20) + " game ended: outcome=bomb " + std::string(400, 'x'))
            .substr(0, kMostLineBytes) +
        " [cut]"},
       ""},
      {"a second record changes nothing",
       kRecord + "\n" + "2027/01/02 10:11:13 game ended: client=x outcome=bomb steps=1\n",
       {kRecord, "2027/01/02 10:11:13 game ended: client=x outcome=bomb steps=1"},
       "real-flag"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GameOutput output;
    EXPECT_EQ(relayedOf(output, c.written), c.relayed);
    EXPECT_EQ(output.outcome(), c.outcome);
    EXPECT_EQ(output.leftOut(), 0);
  }
}

TEST(GameOutput, AGameThatWritesOnGetsItsFirstLinesAndItsRecordIntoTheLog) {
  GameOutput output;
  std::string written;
  for (int k = 0; k < 1000; ++k) written += "line " + std::to_string(k) + "\n";
  written += kRecord + "\n";
  const Lines relayed = relayedOf(output, written, 4096);
  ASSERT_EQ(relayed.size(), static_cast<std::size_t>(kMostLines) + 1);
  EXPECT_EQ(relayed.front(), "line 0");
  EXPECT_EQ(relayed.back(), kRecord);
  EXPECT_EQ(output.outcome(), "real-flag");
  EXPECT_EQ(output.leftOut(), 1000 - kMostLines);
}

}  // namespace
