// Input for a LineReader from a text the test holds, as a pipe would deliver it; and what the
// console wrote, read back.
#pragma once

#include <unistd.h>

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

// Everything written to the file fd (a memory file standing in for the console), from its start.
inline std::string contents(int fd) {
  std::string text;
  char buffer[4096];
  ::lseek(fd, 0, SEEK_SET);
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  return text;
}
