// Key play under the limits a host gives a game, each at the end of its documented range: the
// smallest memory limit and the largest of every other still play a game to its end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "key_terminal.hpp"
#include "sanitizer.hpp"

namespace {

TEST(KeyPlayLimitsTest, EveryEndOfALimitsRangePlays) {
  std::vector<std::vector<std::string>> ends = {
      {"--idle-timeout", "1000000000", "--run-time", "1000000000", "--cpu-limit", "1000000000",
       "--memory-limit", "9223372036854775807", "--max-line", "9223372036854775807"},
      {"--idle-timeout", "1", "--run-time", "1", "--cpu-limit", "1", "--max-line", "1"},
  };
  // AddressSanitizer's shadow memory alone takes more address space than the smallest limit.
  if (!ADDRESS_SANITIZER) ends.push_back({"--memory-limit", "4194304"});
  for (const std::vector<std::string>& limits : ends) {
    KeyTerminal t({limits, "/dev/null"});
    t.readUntil("> (y/N)");
    t.send("y");
    t.readUntil("4) Flag level");
    t.send("3");
    t.readUntil("0:00  ");
    t.send("q");
    // With the shortest idle limit and run time, a slow machine may end the game first: also with
    // status 0.
    EXPECT_EQ(t.finish(), 0) << limits[0] << " " << limits[1];
  }
}

}  // namespace
