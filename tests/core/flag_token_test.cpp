#include "flag_token.hpp"

#include <gtest/gtest.h>

#include "md5.hpp"

namespace {

struct SidesCase {
  bool top, bottom, left, right;
  std::int64_t exit_code;
};

// The middle cell of a 3 x 3 maze with exactly the given sides closed.
Maze middleCellWith(const SidesCase& sides) {
  Maze m = walledMaze(3, 3);
  m.hor[1][1] = sides.top ? '-' : 0;
  m.hor[2][1] = sides.bottom ? '-' : 0;
  m.ver[1][1] = sides.left ? '|' : 0;
  m.ver[1][2] = sides.right ? '|' : 0;
  return m;
}

TEST(CalcExitsTest, AllSixteenSidePatterns) {
  const SidesCase cases[] = {
      {false, false, false, false, 10}, {false, false, true, false, 9},
      {true, false, false, false, 8},   {false, false, false, true, 7},
      {true, false, true, false, 7},    {false, true, false, false, 6},
      {false, false, true, true, 6},    {false, true, true, false, 5},
      {true, false, false, true, 5},    {true, true, false, false, 4},
      {true, false, true, true, 4},     {false, true, false, true, 3},
      {true, true, true, false, 3},     {false, true, true, true, 2},
      {true, true, false, true, 1},     {true, true, true, true, 0},
  };
  for (const SidesCase& c : cases) {
    const Maze m = middleCellWith(c);
    EXPECT_EQ(m.calcExits(1, 1), c.exit_code)
        << "top " << c.top << " bottom " << c.bottom << " left " << c.left << " right " << c.right;
    EXPECT_EQ(m.closedSides(1, 1), c.top + c.bottom + c.left + c.right);
  }
}

TEST(CalcExitsTest, LastRowAndColumnAreClosedByPosition) {
  Maze m = walledMaze(3, 3);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m.hor[i][j] = m.ver[i][j] = 0;
  EXPECT_EQ(m.calcExits(2, 2), 3);   // bottom and right
  EXPECT_EQ(m.calcExits(2, 1), 6);   // bottom
  EXPECT_EQ(m.calcExits(1, 2), 7);   // right
  EXPECT_EQ(m.calcExits(0, 0), 10);  // open stored borders count as open
}

TEST(CalcExitsTest, OnlyTheMatchingWallByteCloses) {
  Maze m = walledMaze(3, 3);
  m.hor[1][1] = '|';  // the wrong wall byte for a horizontal slot
  m.hor[2][1] = 'x';
  m.ver[1][1] = '-';
  m.ver[1][2] = 0;
  EXPECT_EQ(m.calcExits(1, 1), 10);
}

TEST(FlagTokenTest, RowColumnAndExitCodeInDecimal) {
  Maze m = walledMaze(13, 13);
  m.hor[2][0] = '-';  // (2, 0): top and left closed, bottom closed, right open -> 3
  m.hor[3][0] = '-';
  m.ver[2][1] = 0;
  EXPECT_EQ(flagToken(m, 2, 0), "2,0,3");
  // (12, 7): the last row, open on the left only -> 1
  m.ver[12][7] = 0;
  EXPECT_EQ(flagToken(m, 12, 7), "12,7,1");
}

TEST(TokenFoldTest, XorsTheTokenDigest) {
  Maze m = walledMaze(3, 3);
  m.ver[2][1] = 0;
  ASSERT_EQ(flagToken(m, 2, 0), "2,0,3");
  Flag acc{};
  foldToken(acc, m, 2, 0);
  EXPECT_EQ(toHex(acc), "4af0c47b6f6e801147b861b1775bba0a");
  foldToken(acc, m, 2, 0);
  EXPECT_EQ(acc, Flag{}) << "folding a token twice must cancel out";
}

TEST(TokenFoldTest, OrderDoesNotMatter) {
  Maze m = walledMaze(4, 4);
  m.ver[0][1] = m.hor[2][3] = 0;
  Flag forward{}, backward{};
  const std::pair<int, int> cells[] = {{0, 0}, {2, 3}, {3, 1}, {1, 2}};
  for (const auto& [i, j] : cells) foldToken(forward, m, i, j);
  for (auto it = std::rbegin(cells); it != std::rend(cells); ++it)
    foldToken(backward, m, it->first, it->second);
  EXPECT_EQ(forward, backward);
  EXPECT_NE(forward, Flag{});
}

TEST(FlagVerdictTest, ExpectedDigestIsLowercaseHexMd5) {
  EXPECT_EQ(EXPECTED_FLAG_DIGEST.size(), 32u);
  EXPECT_EQ(EXPECTED_FLAG_DIGEST.find_first_not_of("0123456789abcdef"), std::string_view::npos);
}

TEST(Md5Test, KnownDigests) {
  EXPECT_EQ(toHex(md5({})), "d41d8cd98f00b204e9800998ecf8427e");
  const std::string_view token = "12,7,1";
  EXPECT_EQ(toHex(md5({reinterpret_cast<const std::uint8_t*>(token.data()), token.size()})),
            "8a329211ec0191a2a4b7fd52998ce9a0");
}

}  // namespace
