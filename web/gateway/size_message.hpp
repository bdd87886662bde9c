// The page's terminal size, as it sends it first and after every resize: {"cols": C, "rows": R}.
#pragma once

#include <optional>
#include <string_view>

struct TerminalSize {
  int cols;
  int rows;
  bool operator==(const TerminalSize&) const = default;
};

// xterm.js has no terminal larger than this, and a game needs no more.
inline constexpr int kMaxCols = 1000;
inline constexpr int kMaxRows = 500;

// The size a text message names: a JSON object with exactly the members "cols" and "rows", each a
// whole number from 1 to its maximum. Anything else is no size.
std::optional<TerminalSize> parseSize(std::string_view text);
