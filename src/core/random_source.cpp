#include "random_source.hpp"

#include <chrono>

std::int64_t clockSeed() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
}
