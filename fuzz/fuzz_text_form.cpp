// Any bytes as the text form that `trapwalk-level build` reads: either refused with one line
// "name:line:column: reason", or read into a level whose own text form reads back to the same
// level, walls, cells and flag count alike.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "level_file.hpp"
#include "text_form.hpp"

namespace {

// Takes a run of decimal digits off the front of text; false when it is missing or 0.
bool takePositiveNumber(std::string_view& text) {
  std::size_t digits = 0;
  while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
  const bool positive = digits > 0 && text.substr(0, digits).find_first_not_of('0') < digits;
  text.remove_prefix(digits);
  return positive;
}

void checkRefusal(const std::string& error) {
  check(error.find_first_of("\r\n") == std::string::npos, "a refusal is one line");
  std::string_view rest = error;
  check(rest.starts_with("fuzz.txt:"), "a refusal starts with the file name");
  rest.remove_prefix(9);
  check(takePositiveNumber(rest) && rest.starts_with(":"), "then the line, from 1");
  rest.remove_prefix(1);
  check(takePositiveNumber(rest) && rest.starts_with(": "), "then the column, from 1");
  check(rest.size() > 2, "then the reason");
}

Result<Maze> parse(const std::string& text) {
  std::istringstream in(text);
  return parseLevelText(in, "fuzz.txt");
}

std::string textOf(const Maze& m) {
  std::ostringstream out;
  writeLevelText(m, out);
  return out.str();
}

void checkRoundTrip(const Maze& m) {
  check(m.rows == m.cols && m.rows >= 1 && m.rows <= MAX_LEVEL_SIDE, "a square within bounds");
  for (std::int64_t k = 0; k < m.rows; ++k)
    check(m.hor[0][k] == HOR_WALL && m.ver[k][0] == VER_WALL, "top and left borders closed");
  std::int64_t flags = 0;
  for (std::int64_t i = 0; i < m.rows; ++i)
    for (std::int64_t j = 0; j < m.cols; ++j) {
      flags += m.cell[i][j] == FLAG;
      check(m.hor[i][j] == HOR_WALL || m.hor[i][j] == 0, "an opening above is stored as 0");
      check(m.ver[i][j] == VER_WALL || m.ver[i][j] == 0, "an opening on the left is stored as 0");
    }
  check(m.all_flags == flags, "the flag count is the number of flag cells");

  const std::string text = textOf(m);
  const Result<Maze> back = parse(text);
  check(static_cast<bool>(back), "the level's own text form is read without a refusal");
  check(levelDataOf(*back) == levelDataOf(m), "the text form gives back the same planes");
  check(back->all_flags == m.all_flags, "the text form gives back the same flag count");
  check(textOf(*back) == text, "writing the text form again changes nothing");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Result<Maze> level = parse(std::string(reinterpret_cast<const char*>(data), size));
  if (level) {
    check(level.why().empty(), "a level read has no refusal");
    checkRoundTrip(*level);
  } else {
    checkRefusal(level.why());
  }
  return 0;
}
