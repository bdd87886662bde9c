// Reading a whole number from a command line, the same way in every program of the project.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "result.hpp"

// text as a whole decimal number within [low, high]: no sign but '-', no blanks, no trailing
// text. A failure says so in general words ("'x' is not a whole number from 1 to 9"); a command
// line that says what its option wants words its own.
inline Result<std::int64_t> wholeNumber(std::string_view text, std::int64_t low,
                                        std::int64_t high) {
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || at != end || value < low || value > high)
    return Failure{"'" + std::string(text) + "' is not a whole number from " + std::to_string(low) +
                   " to " + std::to_string(high)};
  return value;
}
