// The pseudo-random source that carving draws from. Whoever carves makes one from a seed and
// hands it down, so that a maze is a function of its seed alone and tests need no shared state.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>

// The 24 orders of 0, 1, 2 and 3, in lexicographic order: a uniform draw below 24 picks a
// uniform order, in one draw where shuffling takes three.
inline constexpr std::array<std::array<std::uint8_t, 4>, 24> ORDERS_OF_FOUR = [] {
  std::array<std::array<std::uint8_t, 4>, 24> orders{};
  std::array<std::uint8_t, 4> order = {0, 1, 2, 3};
  for (auto& each : orders) {
    each = order;
    std::next_permutation(order.begin(), order.end());
  }
  return orders;
}();

class RandomSource {
 public:
  explicit RandomSource(std::int64_t seed) : engine_(static_cast<std::uint64_t>(seed)) {}

  // Uniform over 0 .. n - 1, for n >= 1. Written out rather than taken from <random>'s
  // distributions, whose algorithms differ between standard libraries: a seed must give the
  // same maze with every compiler. One 64-bit draw times n spreads 2^64 values over n results
  // in its high half; the low half falls below 2^64 mod n for the few draws that would tip the
  // balance, and only then is that remainder worked out and the draw made again. No division on
  // the common path, which carving takes once a cell.
  std::uint64_t below(std::uint64_t n) {
    Wide product = static_cast<Wide>(engine_()) * n;
    if (static_cast<std::uint64_t>(product) < n) {
      const std::uint64_t threshold = (0 - n) % n;
      while (static_cast<std::uint64_t>(product) < threshold)
        product = static_cast<Wide>(engine_()) * n;
    }
    return static_cast<std::uint64_t>(product >> 64);
  }

  // A uniform order of 0, 1, 2 and 3, from one draw below 24.
  const std::array<std::uint8_t, 4>& orderOfFour() { return ORDERS_OF_FOUR[below(24)]; }

 private:
  __extension__ typedef unsigned __int128 Wide;

  std::mt19937_64 engine_;
};

// Nanoseconds since the Unix epoch, as a signed 64-bit count.
std::int64_t clockSeed();
