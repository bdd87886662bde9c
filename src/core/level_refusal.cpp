#include "level_refusal.hpp"

#include <algorithm>
#include <string_view>

namespace {

// ASCII text: printable characters, blanks, tabs and line ends. A comment in UTF-8 beyond the
// header does not matter, and a binary file is seldom this in 32 bytes.
bool textByte(std::uint8_t b) {
  return (b >= 0x20 && b < 0x7F) || b == '\t' || b == '\n' || b == '\r';
}

std::string_view asText(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Whether text starts as the toolkit's text form does: comment and blank lines, then the top line
// of a maze, "+---+..." or, with its top border open, "+   +...".
bool looksLikeTextForm(std::string_view text) {
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    if (line.starts_with("+---") || line.starts_with("+   ")) return true;
    const bool skipped =
        line.starts_with('#') || line.find_first_not_of(" \t\r") == std::string_view::npos;
    if (!skipped || end == text.size()) return false;
    text.remove_prefix(end + 1);
  }
  return false;
}

bool playable(std::uint32_t count) {
  return count <= MAX_LEVEL_SIDE;
}

}  // namespace

bool looksLikeText(std::span<const std::uint8_t> start) {
  const auto header = start.first(std::min(start.size(), LEVEL_HEADER_SIZE));
  return !header.empty() && std::all_of(header.begin(), header.end(), textByte);
}

Result<Done> checkHeader(const LevelHeader& h, std::span<const std::uint8_t> start) {
  if (h.rows == h.cols && h.rows > 0 && playable(h.rows)) return Done{};
  if (start.empty()) return Failure{"the file is empty, not a level file"};
  if (looksLikeText(start)) {
    if (looksLikeTextForm(asText(start)))
      return Failure{
          "this is a level's text form, not a level file: make one with trapwalk-level build"};
    return Failure{"the file is text, not a level this game can play"};
  }
  if (start.size() < LEVEL_HEADER_SIZE)
    return Failure{"the file is " + std::to_string(start.size()) +
                   (start.size() == 1 ? " byte" : " bytes") +
                   " long, shorter than the 32-byte header of a level file"};
  if (!playable(h.rows) || !playable(h.cols))
    return Failure{
        "the file is not a level this game can play: its header counts more rows or columns "
        "than the largest side, 4096"};
  if (h.rows != h.cols)
    return Failure{"the level is not square: " + std::to_string(h.rows) + " rows, " +
                   std::to_string(h.cols) + " columns"};
  return Failure{"the level has no cells (side 0)"};
}
