/*
 * Checks wrapWords against a table: lines break at spaces, which are dropped there, longer words
 * are cut at the width, and line feeds start new lines.
 */
#include "wrap.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(WrapWordsTest, BreaksBetweenWordsAndCutsOnlyWhatCannotFit) {
  using Lines = std::vector<std::string_view>;
  // "All the flags" has 13 characters, so width 13 holds it and width 12 breaks before "flags".
  const struct {
    std::string_view text;
    std::size_t width;
    Lines lines;
  } cases[] = {
      {"All the flags are fake", 12, {"All the", "flags are", "fake"}},
      {"All the flags are fake", 13, {"All the flags", "are fake"}},
      {"exactly ten", 11, {"exactly ten"}},
      {"Flag!  You have", 6, {"Flag!", "You", "have"}},
      {"fakeflag{0123456789}", 8, {"fakeflag", "{0123456", "789}"}},
      {"a\n\nb c\n", 3, {"a", "", "b c", ""}},
      {"        \\   ^__^", 20, {"        \\   ^__^"}},
      {"> (y/N) ", 80, {"> (y/N) "}},
      {"", 5, {""}},
  };
  for (const auto& c : cases) EXPECT_EQ(wrapWords(c.text, c.width), c.lines) << c.text;
}

}  // namespace
