// The one process-wide pseudo-random source. Only level generation draws from it.
#pragma once

#include <cstdint>
#include <random>
#include <span>

class RandomSource {
 public:
  void seed(std::int64_t seed) { engine_.seed(static_cast<std::uint64_t>(seed)); }

  // Uniform over 0 .. n - 1, for n >= 1. Written out rather than taken from <random>'s
  // distributions, whose algorithms differ between standard libraries: a seed must give the
  // same maze with every compiler.
  std::uint64_t below(std::uint64_t n);

  // A uniform permutation of values, by Fisher-Yates from the last position down.
  void shuffle(std::span<std::uint8_t> values);

 private:
  std::mt19937_64 engine_;
};

RandomSource& randomSource();

// Nanoseconds since the Unix epoch, as a signed 64-bit count.
std::int64_t clockSeed();
