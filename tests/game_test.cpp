#include "game.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "flag_token.hpp"

namespace {

// A 3 x 3 corridor maze:     (0,0) (0,1) (0,2)
//   row 0 open left-right,     |
//   (0,0) open downwards     (1,0)  (1,1)=BOMB reached from (1,0)
//                            (2,0)  (2,1)=FLAG (2,2)=FLAG reached along row 2
Maze corridor() {
  Maze m = DrawMaze(3, 3);
  std::memset(m.c.get(), SPACE, 9);
  m.ver[0][1] = m.ver[0][2] = 0;  // (0,0) - (0,1) - (0,2)
  m.hor[1][0] = m.hor[2][0] = 0;  // (0,0) | (1,0) | (2,0)
  m.ver[1][1] = 0;                // (1,0) - (1,1)
  m.ver[2][1] = m.ver[2][2] = 0;  // (2,0) - (2,1) - (2,2)
  m.cell[1][1] = BOMB;
  m.cell[2][1] = FLAG;
  m.cell[2][2] = FLAG;
  m.all_flags = 2;
  m.cell[0][0] = PLAYER;
  return m;
}

struct Snapshot {
  std::string planes;
  std::int64_t i, j, flags;
  Flag flag;
  bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(const Maze& m) {
  std::string planes(reinterpret_cast<const char*>(m.c.get()), 9);
  planes.append(reinterpret_cast<const char*>(m.h.get()), 9);
  planes.append(reinterpret_cast<const char*>(m.v.get()), 9);
  return {planes, m.position_i, m.position_j, m.flags, m.flag};
}

TEST(MoveTest, RefusedStepsChangeNothing) {
  struct Case {
    std::int64_t i, j;
    std::string_view step, error;
  };
  const Case cases[] = {
      {0, 0, "w", "can't move upper"}, {0, 0, "a", "can't move left"},
      {0, 2, "d", "can't move right"}, {0, 2, "s", "can't move down"},
      {2, 2, "s", "can't move down"},  {1, 1, "d", "can't move right"},
      {2, 0, "s", "can't move down"},
  };
  for (const Case& c : cases) {
    Maze m = corridor();
    m.position_i = c.i;
    m.position_j = c.j;
    const Snapshot before = snapshot(m);
    const MoveResult r = m.move(c.step);
    EXPECT_EQ(r.err, c.error) << c.step << " at " << c.i << "," << c.j;
    EXPECT_EQ(r.msg, "");
    EXPECT_EQ(snapshot(m), before);
  }
}

TEST(MoveTest, OpenStepMovesTheMark) {
  Maze m = corridor();
  const MoveResult r = m.move("d");
  EXPECT_FALSE(r.err);
  EXPECT_EQ(r.msg, "");
  EXPECT_EQ(m.cell[0][0], SPACE);
  EXPECT_EQ(m.cell[0][1], PLAYER);
  EXPECT_EQ(m.position_j, 1);
}

TEST(MoveTest, TextsThatNameNoStepLeaveThePlayerMarked) {
  for (std::string_view step : {"W", "ww", "up", "", "x"}) {
    Maze m = corridor();
    m.cell[0][0] = SPACE;  // whatever the start cell held, it ends marked
    const MoveResult r = m.move(step);
    EXPECT_FALSE(r.err) << step;
    EXPECT_EQ(r.msg, "");
    EXPECT_EQ(m.cell[0][0], PLAYER);
    EXPECT_EQ(m.position_i, 0);
    EXPECT_EQ(m.position_j, 0);
  }
}

TEST(MoveTest, BombEndsTheGameOnItsCell) {
  Maze m = corridor();
  m.move("s");
  const MoveResult r = m.move("d");
  EXPECT_EQ(r.err, "boom");
  EXPECT_EQ(r.msg, ". You have found a bomb");
  EXPECT_EQ(m.cell[1][1], EXPLODED);
  EXPECT_EQ(m.position_i, 1);
  EXPECT_EQ(m.position_j, 1);
}

TEST(MoveTest, FlagsAreFoldedWithTheNewCellsTokenAndTheLastGivesTheVerdict) {
  Maze m = corridor();
  Flag expected{};
  foldToken(expected, m, 2, 1);
  foldToken(expected, m, 2, 2);
  m.move("s");
  m.move("s");
  MoveResult r = m.move("d");
  EXPECT_FALSE(r.err);
  EXPECT_EQ(r.msg, "you found a flag");
  EXPECT_EQ(m.flags, 1);
  EXPECT_EQ(m.cell[2][1], PLAYER);
  r = m.move("d");
  EXPECT_EQ(r.err, "Flag! ");
  EXPECT_EQ(m.flag, expected);
  const std::string hex = toHex(expected);
  const std::string fake =
      "You have successfully collected all the flags. Your fake flag is fakeflag{" + hex + "}";
  const std::string real =
      "You have successfully collected all the flags. Your flag is qarn{" + hex + "}";
  EXPECT_EQ(r.msg, flagVerdict(expected) ? real : fake);
}

TEST(MoveTest, ACollectedFlagIsNotCollectedTwice) {
  Maze m = corridor();
  m.all_flags = 5;  // more than the maze holds: no verdict ever
  for (std::string_view step : {"s", "s", "d", "a", "d", "d"}) m.move(step);
  EXPECT_EQ(m.flags, 2);
  EXPECT_EQ(m.cell[2][1], SPACE);
}

TEST(MoveTest, VerdictComesWhenCountReachesAllFlags) {
  Maze m = corridor();
  m.all_flags = 1;
  m.move("s");
  m.move("s");
  EXPECT_EQ(m.move("d").err, "Flag! ");
}

TEST(MoveTest, UnusualCellCodesAreKeptUntilLeft) {
  Maze m = corridor();
  m.cell[0][1] = 0x7F;
  const MoveResult r = m.move("d");
  EXPECT_FALSE(r.err);
  EXPECT_EQ(r.msg, "");
  EXPECT_EQ(m.cell[0][1], 0x7F);
  m.move("d");
  EXPECT_EQ(m.cell[0][1], SPACE);
}

}  // namespace
