// Reading a whole number from a command line, for the game and the level toolkit alike.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

// text as a whole decimal number within [low, high], or nothing: no sign but '-', no blanks, no
// trailing text.
inline std::optional<std::int64_t> wholeNumber(std::string_view text, std::int64_t low,
                                               std::int64_t high) {
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || at != end || value < low || value > high)
    return std::nullopt;
  return value;
}
