#include "status_line.hpp"

#include <array>
#include <vector>

namespace {

struct Parts {
  std::string count, steps, time, position;
};

Parts longParts(const StatusFigures& f) {
  const std::string count = std::to_string(f.flags) + "/" + std::to_string(f.all_flags);
  return {"Flags " + count + (f.winnable ? "" : ", cannot be won"),
          "Steps " + std::to_string(f.steps), "Time " + minutesAndSeconds(f.seconds),
          "Row " + std::to_string(f.row) + ", column " + std::to_string(f.column) + " of " +
              std::to_string(f.side)};
}

Parts shortParts(const StatusFigures& f) {
  const std::string count = std::to_string(f.flags) + "/" + std::to_string(f.all_flags);
  return {(f.winnable ? "F " : "") + count + (f.winnable ? "" : " no win"),
          "S " + std::to_string(f.steps), minutesAndSeconds(f.seconds),
          std::to_string(f.row) + "," + std::to_string(f.column) + "/" + std::to_string(f.side)};
}

std::string joined(const std::vector<std::string_view>& pieces) {
  std::string line;
  for (const std::string_view piece : pieces) {
    if (piece.empty()) continue;
    if (!line.empty()) line += "  ";
    line += piece;
  }
  return line;
}

}  // namespace

std::string minutesAndSeconds(std::int64_t seconds) {
  const std::int64_t s = seconds % 60;
  return std::to_string(seconds / 60) + (s < 10 ? ":0" : ":") + std::to_string(s);
}

// The steps and the position side by side: a step changes both, and ncurses sends the two as one
// piece, without a cursor move between them.
std::string statusLine(const StatusFigures& figures, std::string_view message, std::size_t width) {
  const Parts wide = longParts(figures);
  const Parts narrow = shortParts(figures);
  const std::array<std::vector<std::string_view>, 6> tries = {{
      {wide.count, wide.steps, wide.position, wide.time, message},
      {narrow.count, narrow.steps, narrow.position, narrow.time, message},
      {narrow.count, narrow.steps, narrow.time, message},
      {narrow.count, narrow.steps, message},
      {narrow.count, message},
      {narrow.count},
  }};
  for (const auto& pieces : tries)
    if (std::string line = joined(pieces); line.size() <= width) return line;
  return narrow.count.substr(0, width);
}
