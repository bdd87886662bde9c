/*
 * Checks the chain from a flag cell to the final verdict. A cell's position and walls become a
 * text token, the token's MD5 digest is XORed into an accumulator, and the accumulator decides
 * whether the real flag is earned. Known digests pin the text form and the hash, so a change to
 * either shows up here.
 */
#include "flag_token.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "md5.hpp"
#include "text_form.hpp"

namespace {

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
  // The digest below belongs to this exact token, so a wrong token stops the test before it can
  // look like a folding error.
  ASSERT_EQ(flagToken(m, 2, 0), "2,0,3");
  Flag acc{};
  foldToken(acc, m, 2, 0);
  EXPECT_EQ(toHex(acc), "4af0c47b6f6e801147b861b1775bba0a");
  foldToken(acc, m, 2, 0);
  EXPECT_EQ(acc, Flag{}) << "folding a token twice must cancel out";
}

TEST(TokenFoldTest, OrderDoesNotMatter) {
  Maze m = walledMaze(4, 4);
  // Opens the left side of (0, 1) and the top of (2, 3), so the folded cells don't all have the
  // same walls.
  m.ver[0][1] = m.hor[2][3] = 0;
  Flag forward{}, backward{};
  const std::pair<int, int> cells[] = {{0, 0}, {2, 3}, {3, 1}, {1, 2}};
  for (const auto& [i, j] : cells) foldToken(forward, m, i, j);
  for (auto it = std::rbegin(cells); it != std::rend(cells); ++it)
    foldToken(backward, m, it->first, it->second);
  EXPECT_EQ(forward, backward);
  // Guards against two accumulators that agree only because nothing was folded.
  EXPECT_NE(forward, Flag{});
}

// Only the accumulator of the shipped flag level earns the real flag: not one bit less or more.
TEST(FlagVerdictTest, OnlyTheFlagLevelsAccumulatorEarnsTheRealFlag) {
  std::ifstream source(LEVEL_SOURCES "/level2.txt");
  const Result<Maze> level = parseLevelText(source, "level2.txt");
  ASSERT_TRUE(level) << level.why();
  const Flag accumulator = foldAllFlags(*level);
  EXPECT_TRUE(flagVerdict(accumulator));
  EXPECT_EQ(toHex(md5(accumulator)), EXPECTED_FLAG_DIGEST);
  for (std::size_t bit = 0; bit < 8 * accumulator.size(); ++bit) {
    Flag other = accumulator;
    // Flips a single bit: bit 10, for example, is mask 4 in byte 1.
    other[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
    EXPECT_FALSE(flagVerdict(other)) << "bit " << bit;
  }
  EXPECT_FALSE(flagVerdict(Flag{}));
}

TEST(Md5Test, KnownDigests) {
  // The empty message covers hashing with no input bytes at all.
  EXPECT_EQ(toHex(md5({})), "d41d8cd98f00b204e9800998ecf8427e");
  const std::string_view token = "12,7,1";
  EXPECT_EQ(toHex(md5({reinterpret_cast<const std::uint8_t*>(token.data()), token.size()})),
            "8a329211ec0191a2a4b7fd52998ce9a0");
}

}  // namespace
