// Input for a LineReader from a text the test holds, as a pipe would deliver it.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "line_input.hpp"

// Hands out text in pieces of at most `piece` bytes, then the end of input.
inline LineReader::ReadFn piecesOf(std::string text, std::size_t piece) {
  auto state = std::make_shared<std::pair<std::string, std::size_t>>(std::move(text), 0);
  return [state, piece](char* buffer, std::size_t size) -> long {
    auto& [all, at] = *state;
    const std::size_t n = std::min({size, piece, all.size() - at});
    std::memcpy(buffer, all.data() + at, n);
    at += n;
    return static_cast<long>(n);
  };
}
