// The proof of work against answers found elsewhere: the challenges and solutions published with
// two solvers of kCTF's scheme (the Rust crates kctf and kctf-pow), whose roots end the check at
// x and at -x in turn, and kCTF's own encoding of a number for sizes at its boundaries.
#include "proof_of_work.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// x from 32 hexadecimal digits.
ProofOfWork::Number number(std::string_view hex) {
  ProofOfWork::Number x{};
  for (std::size_t i = 0; i < x.size(); ++i)
    x[i] = static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(2 * i, 2)), nullptr, 16));
  return x;
}

// kctf's: "s.AAU5.AACV7mM375HM8wElUbxsknqD" and its solution, whose last square is x.
const ProofOfWork FROM_KCTF(1337, number("95ee6337ef91ccf3012551bc6c927a83"));
const std::string KCTF_SOLUTION =
    "s.LR15WHZE5YO/8EEY9BF7pdvxiJxwkDi7mdS52bg7eVUdHbAwBVxfahl/qxceccZV2PHkj4wQTQ9Ng837/KD9IWQL4v2G"
    "mRyjc5O9MxiAXBtxn7FYjjA2as/17lF2lEtQtABbSEUgxam+sIsdfDJMAUzn4fYsS7vOarXh7iY6ZYknrwt1S8EHyQeYko"
    "TUzkpUIVAuSvl8jExcPzvmuaoM6A==";
// kctf-pow's: "s.AAAAMg==.NDtqORW1uZlIgzszbdMGZA==" and its solution, whose last square is -x.
const ProofOfWork FROM_KCTF_POW(50, number("343b6a3915b5b99948833b336dd30664"));
const std::string KCTF_POW_SOLUTION =
    "s.NUH3arymnKB+ysUGdv+67ypDamn4wOKCPORB2ivWE1Yhinam2v4S6q4nAoC5LP97LScdVoq+NuFVF++Win5mNRYZS6bJ"
    "As8fk0h8XgvfcC/7JfmFISqeCIo/CIUgIucVAM+eGDjqitRULGXqIOyviJoJjW8DMouMRuJM/3eg/z18kutQHkX0N3sqPe"
    "F7Nzkk8S3Bs6aiHUORM30syUKYug==";

TEST(ProofOfWorkTest, PublishedSolutionsSolveTheirChallengesOnly) {
  EXPECT_TRUE(FROM_KCTF.solvedBy(KCTF_SOLUTION));
  EXPECT_TRUE(FROM_KCTF_POW.solvedBy(KCTF_POW_SOLUTION));
  EXPECT_FALSE(FROM_KCTF.solvedBy(KCTF_POW_SOLUTION));
  EXPECT_FALSE(FROM_KCTF_POW.solvedBy(KCTF_SOLUTION));
  // The same x with one round more or fewer.
  EXPECT_FALSE(
      ProofOfWork(1336, number("95ee6337ef91ccf3012551bc6c927a83")).solvedBy(KCTF_SOLUTION));
  EXPECT_FALSE(
      ProofOfWork(1338, number("95ee6337ef91ccf3012551bc6c927a83")).solvedBy(KCTF_SOLUTION));
  // One character changed, in the last full group of the number and in its first.
  std::string changed = KCTF_SOLUTION;
  changed[changed.size() - 3] = 'B';
  EXPECT_FALSE(FROM_KCTF.solvedBy(changed));
  changed = KCTF_SOLUTION;
  changed[2] = 'M';
  EXPECT_FALSE(FROM_KCTF.solvedBy(changed));
}

// A solution is a number, not a text: leading zero bytes change nothing, as for kCTF's own check,
// until the answer is longer than any solver writes.
TEST(ProofOfWorkTest, LeadingZerosAreTheSameNumberUpToTheLongestAnswer) {
  const std::string digits = KCTF_SOLUTION.substr(2);
  std::string zeros;
  while (2 + zeros.size() + 4 + digits.size() <= ProofOfWork::MOST_SOLUTION_BYTES) zeros += "AAAA";
  EXPECT_TRUE(FROM_KCTF.solvedBy("s.AAAA" + digits));
  EXPECT_TRUE(FROM_KCTF.solvedBy("s." + zeros + digits));
  EXPECT_FALSE(FROM_KCTF.solvedBy("s." + zeros + "AAAA" + digits));
}

TEST(ProofOfWorkTest, WhatIsNotOneNumberInBase64IsNoSolution) {
  const std::string digits = KCTF_SOLUTION.substr(2);
  const std::string unpadded = digits.substr(0, digits.size() - 2);
  for (const std::string& answer : {
           std::string(""),
           std::string("s"),
           std::string("s."),  // zero, which solves nothing
           "S." + digits,
           "b." + digits,
           "s.." + digits,
           "s." + digits + ".",
           "s.AAU5." + digits,
           "s." + unpadded,
           "s." + digits.substr(0, 40) + "*" + digits.substr(41),
       }) {
    EXPECT_FALSE(FROM_KCTF.solvedBy(answer)) << answer;
  }
}

// kCTF's size for a number: the fewest groups of three bytes whose top bit stays clear.
TEST(ProofOfWorkTest, TheChallengeReadsAsKctfWritesIt) {
  EXPECT_EQ(FROM_KCTF.challenge(), "s.AAU5.AACV7mM375HM8wElUbxsknqD");
  const struct {
    std::uint32_t difficulty;
    std::string_view x;
    std::string_view challenge;
  } cases[] = {
      {1, "00000000000000000000000000000000", "s.AAAB.AAAA"},
      {1000000, "00000000000000000000000000000001", "s.D0JA.AAAB"},
      {24, "000000000000000000000000007fffff", "s.AAAY.f///"},
      {2, "00000000000000000000000000800000", "s.AAAC.AAAAgAAA"},
      {3, "ffffffffffffffffffffffffffffffff", "s.AAAD.AAD/////////////////////"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ProofOfWork(c.difficulty, number(c.x)).challenge(), c.challenge) << c.x;
}

TEST(ProofOfWorkTest, EachDrawIsAFreshChallengeOfItsDifficulty) {
  const Result<ProofOfWork> first = ProofOfWork::draw(1337);
  const Result<ProofOfWork> second = ProofOfWork::draw(1337);
  ASSERT_TRUE(first) << first.why();
  ASSERT_TRUE(second) << second.why();
  EXPECT_TRUE(first->challenge().starts_with("s.AAU5.")) << first->challenge();
  EXPECT_NE(first->challenge(), second->challenge());
}

}  // namespace
