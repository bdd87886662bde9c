#include "random_source.hpp"

#include <chrono>
#include <utility>

std::uint64_t RandomSource::below(std::uint64_t n) {
  // Rejecting the lowest (2^64 mod n) values leaves a range that n divides evenly.
  const std::uint64_t threshold = (0 - n) % n;
  for (;;) {
    const std::uint64_t r = engine_();
    if (r >= threshold) return r % n;
  }
}

void RandomSource::shuffle(std::span<std::uint8_t> values) {
  for (std::size_t i = values.size(); i > 1; --i) {
    const auto j = static_cast<std::size_t>(below(i));
    std::swap(values[i - 1], values[j]);
  }
}

std::int64_t clockSeed() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
}
