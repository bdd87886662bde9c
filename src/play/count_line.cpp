#include "count_line.hpp"

#include <algorithm>
#include <charconv>

std::string_view countLine(const Maze& m, CountLineBuffer& buffer) {
  char* const end = buffer.data() + buffer.size();
  char* at = std::copy(COUNT_LINE.begin(), COUNT_LINE.end(), buffer.data());
  at = std::to_chars(at, end, m.flags).ptr;
  *at++ = '/';
  at = std::to_chars(at, end, m.all_flags).ptr;
  *at++ = '\n';
  return {buffer.data(), static_cast<std::size_t>(at - buffer.data())};
}
