#include "wrap.hpp"

namespace {

void wrapLine(std::string_view line, std::size_t width, std::vector<std::string_view>& out) {
  constexpr auto NONE = std::string_view::npos;
  do {
    if (line.size() <= width) {
      out.push_back(line);
      return;
    }
    // The last blank at which the line can break, and the end of the word before it.
    const std::size_t blank = line.find_last_of(' ', width);
    const std::size_t end = blank == NONE ? NONE : line.find_last_not_of(' ', blank);
    if (end == NONE) {
      out.push_back(line.substr(0, width));
      line.remove_prefix(width);
    } else {
      out.push_back(line.substr(0, end + 1));
      line.remove_prefix(blank);
    }
    const std::size_t word = line.find_first_not_of(' ');
    line.remove_prefix(word == NONE ? line.size() : word);
  } while (!line.empty());
}

}  // namespace

std::vector<std::string_view> wrapWords(std::string_view text, std::size_t width) {
  std::vector<std::string_view> lines;
  if (width == 0) width = 1;
  for (;;) {
    const std::size_t end = text.find('\n');
    wrapLine(text.substr(0, end), width, lines);
    if (end == std::string_view::npos) return lines;
    text.remove_prefix(end + 1);
  }
}
