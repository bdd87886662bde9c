#include "game.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "flag_token.hpp"
#include "md5.hpp"

namespace {

// A 3 x 3 corridor maze:     (0,0) (0,1) (0,2)
//   row 0 open left-right,     |
//   (0,0) open downwards     (1,0)  (1,1)=BOMB reached from (1,0)
//                            (2,0)  (2,1)=FLAG (2,2)=FLAG reached along row 2
Maze corridor(std::int64_t i = 0, std::int64_t j = 0) {
  Maze m = walledMaze(3, 3);
  std::memset(m.cell_plane.get(), SPACE, 9);
  m.ver[0][1] = m.ver[0][2] = 0;  // (0,0) - (0,1) - (0,2)
  m.hor[1][0] = m.hor[2][0] = 0;  // (0,0) | (1,0) | (2,0)
  m.ver[1][1] = 0;                // (1,0) - (1,1)
  m.ver[2][1] = m.ver[2][2] = 0;  // (2,0) - (2,1) - (2,2)
  m.cell[1][1] = BOMB;
  m.cell[2][1] = FLAG;
  m.cell[2][2] = FLAG;
  m.all_flags = 2;
  m.position_i = i;
  m.position_j = j;
  return m;
}

struct Snapshot {
  std::string planes;
  std::int64_t i, j, flags;
  Flag flag;
  bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(const Maze& m) {
  std::string planes(reinterpret_cast<const char*>(m.cell_plane.get()), 9);
  planes.append(reinterpret_cast<const char*>(m.hor_plane.get()), 9);
  planes.append(reinterpret_cast<const char*>(m.ver_plane.get()), 9);
  return {planes, m.position_i, m.position_j, m.flags, m.flag};
}

const char* name(Outcome o) {
  constexpr const char* NAMES[] = {"Moved", "Stayed",   "Ignored", "Refused",
                                   "Flag",  "LastFlag", "Bomb"};
  return NAMES[static_cast<int>(o)];
}

TEST(GameTest, StepsAndTheirOutcomes) {
  struct Case {
    std::int64_t i, j;  // where the player stands
    std::string_view step;
    Outcome outcome;
    std::string_view headline, message;
    std::int64_t to_i, to_j;
  };
  const Case cases[] = {
      {0, 0, "d", Outcome::Moved, "", "", 0, 1},
      {0, 0, "s", Outcome::Moved, "", "", 1, 0},
      {0, 1, "a", Outcome::Moved, "", "", 0, 0},
      {1, 0, "w", Outcome::Moved, "", "", 0, 0},
      {0, 0, "w", Outcome::Refused, "can't move upper", "", 0, 0},
      {0, 0, "a", Outcome::Refused, "can't move left", "", 0, 0},
      {0, 2, "d", Outcome::Refused, "can't move right", "", 0, 2},
      {0, 2, "s", Outcome::Refused, "can't move down", "", 0, 2},
      {2, 2, "s", Outcome::Refused, "can't move down", "", 2, 2},
      {2, 0, "s", Outcome::Refused, "can't move down", "", 2, 0},
      {1, 0, "d", Outcome::Bomb, "boom", ". You have found a bomb", 1, 1},
      {2, 0, "d", Outcome::Flag, "", "you found a flag", 2, 1},
      {0, 0, "W", Outcome::Stayed, "", "", 0, 0},
      {0, 0, "dd", Outcome::Stayed, "", "", 0, 0},
      {0, 0, "", Outcome::Stayed, "", "", 0, 0},
      {0, 0, "up", Outcome::Stayed, "", "", 0, 0},
  };
  for (const Case& c : cases) {
    Game game(corridor(c.i, c.j));
    const MoveResult r = game.move(c.step);
    const std::string where =
        std::string(c.step) + " from " + std::to_string(c.i) + "," + std::to_string(c.j);
    EXPECT_STREQ(name(r.outcome), name(c.outcome)) << where;
    EXPECT_EQ(r.headline, c.headline) << where;
    EXPECT_EQ(r.message, c.message) << where;
    EXPECT_EQ(game.maze().position_i, c.to_i) << where;
    EXPECT_EQ(game.maze().position_j, c.to_j) << where;
    EXPECT_EQ(r.endsGame(), c.outcome == Outcome::Bomb) << where;
  }
}

TEST(GameTest, RefusedAndIgnoredStepsChangeNothing) {
  for (const std::string_view step : {"w", "a", "x", "", "S"}) {
    Game game(corridor());
    const Snapshot before = snapshot(game.maze());
    game.move(step);
    EXPECT_EQ(snapshot(game.maze()), before) << step;
  }
}

TEST(GameTest, TheMarkMovesAndTheStartCellIsMarkedWhateverItHeld) {
  Maze m = corridor();
  m.cell[0][0] = FLAG;
  Game game(std::move(m));
  EXPECT_EQ(game.maze().cell[0][0], PLAYER);
  game.move(Direction::right);
  EXPECT_EQ(game.maze().cell[0][0], SPACE);
  EXPECT_EQ(game.maze().cell[0][1], PLAYER);
}

TEST(GameTest, ABombEndsTheGameOnItsCellAndLaterStepsAreIgnored) {
  Game game(corridor(1, 0));
  EXPECT_EQ(game.move("d").outcome, Outcome::Bomb);
  EXPECT_TRUE(game.over());
  EXPECT_EQ(game.maze().cell[1][1], EXPLODED);
  const Snapshot after = snapshot(game.maze());
  EXPECT_EQ(game.move("a").outcome, Outcome::Ignored);
  EXPECT_EQ(snapshot(game.maze()), after);
}

TEST(GameTest, FlagsAreFoldedWithTheNewCellsTokenAndTheLastGivesTheVerdict) {
  const Maze reference = corridor();
  Flag expected{};
  foldToken(expected, reference, 2, 1);
  foldToken(expected, reference, 2, 2);
  EXPECT_EQ(foldAllFlags(reference), expected);

  Game game(corridor());
  game.move("s");
  game.move("s");
  MoveResult r = game.move("d");
  EXPECT_EQ(r.outcome, Outcome::Flag);
  EXPECT_EQ(game.maze().flags, 1);
  EXPECT_EQ(game.maze().cell[2][1], PLAYER);
  r = game.move("d");
  EXPECT_EQ(r.outcome, Outcome::LastFlag);
  EXPECT_EQ(r.headline, "Flag! ");
  EXPECT_TRUE(game.over());
  EXPECT_EQ(game.maze().flag, expected);
  // Not the flag level's accumulator: the fake flag, with these two flags' accumulator.
  EXPECT_EQ(r.message,
            "You have successfully collected all the flags. Your fake flag is "
            "fakeflag{3b9dfb4c865e98223085f0db66f4ac5b}");
}

// The digest a game is given decides the verdict: the same walk earns the real flag under the
// digest of its own accumulator, and a fake one under the built-in digest.
TEST(GameTest, TheExpectedDigestGivenToTheGameMakesItsFlagReal) {
  const std::string own = toHex(md5(foldAllFlags(corridor())));
  struct Case {
    std::string digest;
    bool real;
    std::string_view message_starts;
  };
  const Case cases[] = {
      {own, true, "You have successfully collected all the flags. Your flag is qarn{"},
      {std::string(EXPECTED_FLAG_DIGEST), false,
       "You have successfully collected all the "
       "flags. Your fake flag is fakeflag{"},
  };
  for (const Case& c : cases) {
    Game game(corridor(), c.digest);
    for (std::string_view step : {"s", "s", "d"}) game.move(step);
    const MoveResult r = game.move("d");
    EXPECT_TRUE(r.message.starts_with(c.message_starts)) << r.message;
    EXPECT_EQ(game.wonRealFlag(), c.real) << c.digest;
    EXPECT_EQ(game.ending(), Outcome::LastFlag);
  }
}

// What a host records of a game: every step handed to the game until it ends, refused ones and
// ones that name no direction too, and none after.
TEST(GameTest, StepsAreCountedUntilTheGameEndsAndTheEndingIsKept) {
  Game game(corridor());
  EXPECT_EQ(game.ending(), Outcome::Ignored);
  for (std::string_view step : {"w", "x", "d", "a"}) game.move(step);
  EXPECT_EQ(game.steps(), 4);
  EXPECT_FALSE(game.over());
  EXPECT_EQ(game.ending(), Outcome::Ignored);
  game.move(Direction::down);
  game.stay();
  EXPECT_EQ(game.steps(), 6);
  Game bombed(corridor(1, 0));
  bombed.move("d");
  bombed.move("a");
  bombed.stay();
  EXPECT_EQ(bombed.steps(), 1);
  EXPECT_EQ(bombed.ending(), Outcome::Bomb);
  EXPECT_FALSE(bombed.wonRealFlag());
}

TEST(GameTest, ACollectedFlagIsNotCollectedTwice) {
  Maze m = corridor();
  m.all_flags = 5;  // more than the maze holds: no verdict ever
  Game game(std::move(m));
  for (std::string_view step : {"s", "s", "d", "a", "d", "d"}) game.move(step);
  EXPECT_EQ(game.maze().flags, 2);
  EXPECT_EQ(game.maze().cell[2][1], SPACE);
  EXPECT_FALSE(game.over());
}

TEST(GameTest, TheVerdictComesWhenTheCountReachesAllFlags) {
  Maze m = corridor();
  m.all_flags = 1;
  Game game(std::move(m));
  game.move("s");
  game.move("s");
  EXPECT_EQ(game.move("d").outcome, Outcome::LastFlag);
}

// A level's flag count is taken as the file gives it, whatever its cells hold: the game ends on
// the flag that brings the collected count to it exactly, never on one before, and a count that
// is passed or never reached ends no game.
TEST(GameTest, TheLastFlagIsTheOneThatReachesTheLevelsCountExactly) {
  struct Case {
    std::int64_t all_flags;
    // The outcome of each step along a row of three flags: F a flag, L the last flag, - ignored.
    std::string_view outcomes;
  };
  const Case cases[] = {
      {0, "FFF"},           // passed with the first flag: never reached
      {1, "L--"},           // fewer than the cells
      {2, "FL-"},           // fewer than the cells
      {3, "FFL"},           // as many as the cells
      {4, "FFF"},           // more than the cells
      {4294967295, "FFF"},  // the largest a file holds
  };
  for (const Case& c : cases) {
    Maze m = walledMaze(1, 4);
    m.cell[0][0] = SPACE;
    for (std::int64_t j = 1; j < 4; ++j) {
      m.cell[0][j] = FLAG;
      m.ver[0][j] = 0;
    }
    m.all_flags = c.all_flags;
    Game game(std::move(m));
    std::int64_t collected = 0;
    for (std::size_t k = 0; k < c.outcomes.size(); ++k) {
      const MoveResult r = game.move("d");
      const std::string where =
          "all_flags " + std::to_string(c.all_flags) + ", step " + std::to_string(k + 1);
      switch (c.outcomes[k]) {
        case 'F':
          ++collected;
          EXPECT_STREQ(name(r.outcome), "Flag") << where;
          EXPECT_EQ(r.headline, "") << where;
          EXPECT_EQ(r.message, "you found a flag") << where;
          break;
        case 'L':
          ++collected;
          EXPECT_STREQ(name(r.outcome), "LastFlag") << where;
          EXPECT_EQ(r.headline, "Flag! ") << where;
          EXPECT_TRUE(r.message.starts_with("You have successfully collected all the flags. "))
              << where;
          break;
        default:
          EXPECT_STREQ(name(r.outcome), "Ignored") << where;
      }
      EXPECT_EQ(game.maze().flags, collected) << where;
      EXPECT_EQ(game.over(), c.outcomes.substr(0, k + 1).find('L') != std::string_view::npos)
          << where;
    }
  }
}

TEST(GameTest, UnusualCellCodesAreKeptUntilLeft) {
  Maze m = corridor();
  m.cell[0][1] = 0x7F;
  Game game(std::move(m));
  EXPECT_EQ(game.move("d").outcome, Outcome::Moved);
  EXPECT_EQ(game.maze().cell[0][1], 0x7F);
  game.move("d");
  EXPECT_EQ(game.maze().cell[0][1], SPACE);
}

// The rule of a step, written out for a player who arrives on (0, 1) of an open row of three
// cells, whatever code that cell holds, and then takes a step that names no direction, a step
// against the top border and a real step to (0, 2).
struct ModelRow {
  std::string cells;  // the row's three codes after the step
  std::int64_t j;     // the player's column
  std::int64_t flags;
  Outcome outcome;
};

ModelRow modelRow(const Game& game, Outcome outcome) {
  const Maze& m = game.maze();
  return {std::string(reinterpret_cast<const char*>(m.cell[0].data()), 3), m.position_j, m.flags,
          outcome};
}

std::string codes(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
  return {static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)};
}

// What the rule says each of the four moves leaves, for a cell that held code before the player
// came. Only SPACE, FLAG and BOMB react to an arrival; every other code keeps its byte under the
// player until the player leaves it, even by a step that names no direction.
std::array<ModelRow, 4> expectedRows(std::uint8_t code) {
  const std::uint8_t Y = 'Y';
  if (code == BOMB) {
    // The game is over on the bomb: nothing after it changes anything.
    const ModelRow over{codes(SPACE, 'x', SPACE), 1, 0, Outcome::Ignored};
    return {ModelRow{codes(SPACE, 'x', SPACE), 1, 0, Outcome::Bomb}, over, over, over};
  }
  ModelRow arrived{codes(SPACE, code, SPACE), 1, 0, Outcome::Moved};
  if (code == SPACE) arrived.cells = codes(SPACE, Y, SPACE);
  if (code == FLAG) arrived = {codes(SPACE, Y, SPACE), 1, 1, Outcome::Flag};
  const std::int64_t flags = arrived.flags;
  return {arrived, ModelRow{codes(SPACE, Y, SPACE), 1, flags, Outcome::Stayed},
          ModelRow{codes(SPACE, Y, SPACE), 1, flags, Outcome::Refused},
          ModelRow{codes(SPACE, SPACE, Y), 2, flags, Outcome::Moved}};
}

TEST(GameModelTest, EveryCellCodeUnderTheRuleOfAStep) {
  for (int code = 0; code < 256; ++code) {
    Maze m = walledMaze(1, 3);
    m.cell[0][0] = m.cell[0][2] = SPACE;
    m.cell[0][1] = static_cast<std::uint8_t>(code);
    m.ver[0][1] = m.ver[0][2] = 0;
    m.all_flags = 2;  // a flag here is never the last
    Game game(std::move(m));
    const std::array<ModelRow, 4> want = expectedRows(static_cast<std::uint8_t>(code));
    const std::string_view steps[] = {"d", "x", "w", "d"};
    for (std::size_t k = 0; k < 4; ++k) {
      const MoveResult r = game.move(steps[k]);
      const ModelRow got = modelRow(game, r.outcome);
      const std::string where = "code " + std::to_string(code) + ", step " + std::to_string(k);
      EXPECT_EQ(got.cells, want[k].cells) << where;
      EXPECT_EQ(got.j, want[k].j) << where;
      EXPECT_EQ(game.maze().position_i, 0) << where;
      EXPECT_EQ(got.flags, want[k].flags) << where;
      EXPECT_STREQ(name(got.outcome), name(want[k].outcome)) << where;
    }
  }
}

// The case that a refactor once broke: an odd code under the player gives way to the mark on the
// next step that names no direction, and the drawing shows the player again.
TEST(GameModelTest, AStepNamingNoDirectionBringsTheMarkBack) {
  Maze m = walledMaze(2, 2);
  m.cell[0][0] = SPACE;
  m.cell[0][1] = 7;
  m.cell[1][1] = 0;
  m.cell[1][0] = 'Y';
  m.ver[0][1] = 0;
  Game game(std::move(m));
  game.move("d");
  EXPECT_EQ(game.maze().String().substr(10, 9), "|       |");
  EXPECT_EQ(game.move("x").outcome, Outcome::Stayed);
  EXPECT_EQ(game.maze().String().substr(10, 9), "|     Y |");
}

TEST(DirectionTest, LettersAndStepsAgree) {
  struct Case {
    std::string_view step;
    Direction d;
    std::int64_t di, dj;
  };
  const Case cases[] = {{"w", Direction::up, -1, 0},
                        {"s", Direction::down, 1, 0},
                        {"a", Direction::left, 0, -1},
                        {"d", Direction::right, 0, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(directionOfStep(c.step), c.d) << c.step;
    EXPECT_EQ(std::string(1, stepLetter(c.d)), c.step);
    EXPECT_EQ(rowStep(c.d), c.di) << c.step;
    EXPECT_EQ(colStep(c.d), c.dj) << c.step;
  }
  for (const std::string_view other :
       {std::string_view("W"), std::string_view(""), std::string_view("ww"), std::string_view(" w"),
        std::string_view("w\0", 2)})
    EXPECT_FALSE(directionOfStep(other)) << other;
}

}  // namespace
