#include "game_record.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "diag_log.hpp"

namespace {

using namespace std::chrono_literals;

const ClientAddress CLIENT{"203.0.113.7", "51234"};

TEST(GameRecordTest, TheLineNamesThePlayerTheGameTheEndingTheStepsAndTheSeconds) {
  GameRecord record;
  record.started(LevelStart{"level2.lvl", true});
  record.ended(Ending::Idle);
  EXPECT_EQ(record.text(CLIENT, 1234567us),
            "game ended: client=203.0.113.7 port=51234 game=menu:4 outcome=idle steps=0 "
            "seconds=1.234");
  EXPECT_EQ(GameRecord().text({}, 0s),
            "game ended: client=unknown port=unknown game=none outcome=unknown steps=0 "
            "seconds=0.000");
}

TEST(GameRecordTest, EachGameByItsName) {
  struct Case {
    GameStart start;
    std::string game;
  };
  const Case cases[] = {
      {LevelStart{"level1.lvl", true}, "game=menu:3"},
      {LevelStart{"level2.lvl", true}, "game=menu:4"},
      {RandomStart{5, 42}, "game=random:5"},
      {RandomStart{4096, 42}, "game=random:4096"},
      {LevelStart{"/srv/contest/final.lvl", false}, "game=file:final.lvl"},
      // Only bytes a log keeps as they are, and no more of them than a line has room for.
      {LevelStart{"a b\n2027 game ended: x=\x1b[0m.lvl", false},
       "game=file:a?b?2027?game?ended??x???0m.lvl "},
      {LevelStart{std::string(300, 'L'), false}, "game=file:" + std::string(32, 'L') + " "},
  };
  for (const Case& c : cases) {
    GameRecord record;
    record.started(c.start);
    const std::string text = record.text(CLIENT, 0s);
    EXPECT_NE(text.find(" " + c.game), std::string::npos) << text;
  }
}

// Once the game itself has ended, nothing that ends the run after it changes the outcome: a win
// is a win even if the player then stops reading, or walks away from key play's outcome screen.
TEST(GameRecordTest, AGamesOwnEndingIsKept) {
  Maze m = walledMaze(1, 2);
  m.cell[0][1] = BOMB;
  m.ver[0][1] = 0;
  Game game(std::move(m));
  game.move("x");
  game.move("d");
  GameRecord record;
  record.tally(game);
  record.ended(Ending::OutputFailed);
  record.ended(Ending::Idle);
  EXPECT_EQ(record.ending(), Ending::Bomb);
  EXPECT_NE(record.text(CLIENT, 0s).find(" outcome=bomb steps=2 "), std::string::npos);

  GameRecord cut;
  cut.ended(Ending::OutputStalled);
  cut.ended(Ending::Stopped);
  EXPECT_EQ(cut.ending(), Ending::Stopped) << "the last word on a run cut short";
}

TEST(GameRecordTest, EveryEndingHasAWordOfItsOwn) {
  std::set<std::string_view> words;
  for (int k = 0; k <= static_cast<int>(Ending::NoProofOfWork); ++k) {
    const std::string_view word = endingName(static_cast<Ending>(k));
    EXPECT_EQ(word.find(' '), std::string_view::npos) << word;
    EXPECT_TRUE(words.insert(word).second) << word;
  }
}

// The longest of every field still makes a line of at most 200 bytes with its date and line end.
TEST(GameRecordTest, TheLineIsBoundedWhateverItHolds) {
  GameRecord record;
  record.started(LevelStart{std::string(1000, 'x'), false});
  record.ended(Ending::OutputStalled);
  const ClientAddress longest{"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", "65535"};
  const std::string line = logLine(record.text(longest, std::chrono::nanoseconds::max()));
  EXPECT_LE(line.size(), GameRecord::MAX_LINE) << line;
  EXPECT_EQ(GameRecord::MAX_LINE, 200u);
  EXPECT_TRUE(line.ends_with("\n"));
}

}  // namespace
