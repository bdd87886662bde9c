// The player's texts where something besides the game must hold the same bytes.
#include "player_texts.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// The value of the C string constant `name` in source: its adjacent literals joined, with the
// escapes that the yardstick uses (\n, \\, \") decoded.
std::string cString(const std::string& source, const std::string& name) {
  const std::size_t start = source.find(name + "[] =");
  const std::size_t end = source.find(';', start);
  if (start == std::string::npos || end == std::string::npos) return "(no " + name + ")";
  std::string value;
  bool inside = false;
  for (std::size_t k = start; k < end; ++k) {
    const char c = source[k];
    if (c == '"') {
      inside = !inside;
    } else if (inside && c == '\\') {
      const char next = source[++k];
      value += next == 'n' ? '\n' : next;
    } else if (inside) {
      value += c;
    }
  }
  return value;
}

// bench/minimal_n.c, the yardstick of the game's start-up, writes the same bytes as the game.
TEST(PlayerTextsTest, TheStartUpYardstickWritesTheGamesBannerAndGoodbye) {
  std::ifstream in(BENCH_SOURCES "/minimal_n.c");
  ASSERT_TRUE(in) << BENCH_SOURCES "/minimal_n.c";
  std::stringstream source;
  source << in.rdbuf();
  EXPECT_EQ(cString(source.str(), "BANNER"), START_BANNER);
  EXPECT_EQ(cString(source.str(), "BYE"), BYE);
}

}  // namespace
