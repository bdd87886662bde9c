#include "random_source.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace {

// Pearson's statistic of counts that should each be `expected`.
double chiSquare(const std::vector<std::int64_t>& counts, double expected) {
  double sum = 0;
  for (const std::int64_t count : counts) sum += (count - expected) * (count - expected) / expected;
  return sum;
}

// What a fair draw exceeds once in a thousand seeds, by the degrees of freedom: with a fixed
// seed the test is not flaky, and a fault of a few per cent lies far above.
double chiSquareBound(int degrees) {
  const std::map<int, double> BOUND = {{1, 10.83}, {2, 13.82}, {4, 18.47},
                                       {6, 22.46}, {9, 27.88}, {23, 49.73}};
  return BOUND.at(degrees);
}

TEST(RandomSourceTest, EveryOrderOfFourComesAsOftenAsAnother) {
  RandomSource random(20240601);
  constexpr int DRAWS = 24 * 5000;
  std::map<std::array<std::uint8_t, 4>, std::int64_t> seen;
  for (int k = 0; k < DRAWS; ++k) ++seen[random.orderOfFour()];
  ASSERT_EQ(seen.size(), 24u) << "some order of four never comes";
  std::vector<std::int64_t> counts;
  for (const auto& [order, count] : seen) {
    std::array<std::uint8_t, 4> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::array<std::uint8_t, 4>{0, 1, 2, 3}));
    counts.push_back(count);
  }
  EXPECT_LT(chiSquare(counts, DRAWS / 24.0), chiSquareBound(23));
}

TEST(RandomSourceTest, ADrawBelowABoundIsUniform) {
  // Small bounds, as carving and placement use them, each result counted; and 3 * 2^62, where a
  // quarter of all 64-bit draws must be rejected: without that, results divisible by 3 would
  // come half of the time instead of a third.
  struct Case {
    std::uint64_t bound;
    std::uint64_t buckets;  // results are counted by their remainder
  };
  const Case cases[] = {{2, 2}, {3, 3}, {5, 5}, {7, 7}, {10, 10}, {24, 24}, {3ull << 62, 3}};
  for (const auto& [bound, buckets] : cases) {
    RandomSource random(static_cast<std::int64_t>(bound % 7919) * 31);
    constexpr int PER_BUCKET = 5000;
    std::vector<std::int64_t> counts(buckets);
    for (std::uint64_t k = 0; k < buckets * PER_BUCKET; ++k) {
      const std::uint64_t r = random.below(bound);
      ASSERT_LT(r, bound);
      ++counts[r % buckets];
    }
    EXPECT_LT(chiSquare(counts, PER_BUCKET), chiSquareBound(static_cast<int>(buckets) - 1))
        << "below " << bound;
  }
}

}  // namespace
