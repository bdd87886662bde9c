// The pseudo-random source that carving draws from. Whoever carves makes one from a seed and
// hands it down, so that a maze is a function of its seed alone and tests need no shared state.
#pragma once

#include <cstdint>
#include <random>
#include <span>

class RandomSource {
 public:
  explicit RandomSource(std::int64_t seed) : engine_(static_cast<std::uint64_t>(seed)) {}

  // Uniform over 0 .. n - 1, for n >= 1. Written out rather than taken from <random>'s
  // distributions, whose algorithms differ between standard libraries: a seed must give the
  // same maze with every compiler.
  std::uint64_t below(std::uint64_t n);

  // A uniform permutation of values, by Fisher-Yates from the last position down.
  void shuffle(std::span<std::uint8_t> values);

 private:
  std::mt19937_64 engine_;
};

// Nanoseconds since the Unix epoch, as a signed 64-bit count.
std::int64_t clockSeed();
