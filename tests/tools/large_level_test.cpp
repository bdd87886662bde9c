// trapwalk-level on a level of the largest side, whose winning walk is tens of millions of steps:
// what it holds while solving and drawing it.
#include <gtest/gtest.h>

#include "child_process.hpp"
#include "level_file.hpp"
#include "level_fixtures.hpp"
#include "sanitizer.hpp"

namespace {

class LargeLevelTest : public ScratchDirTest {};

// The three planes of the level, which loading it takes in any case: solving it and drawing it
// with everything on hold at most that much again, however long the walk.
TEST_F(LargeLevelTest, SolvingAndDrawingHoldAtMostTwiceThePlanes) {
  if (ADDRESS_SANITIZER) GTEST_SKIP() << "AddressSanitizer's shadow and quarantine add to the peak";
  releaseFreedMemoryInChildren();
  const std::int64_t planes = 3 * MAX_LEVEL_SIDE * MAX_LEVEL_SIDE;
  const std::string side = std::to_string(MAX_LEVEL_SIDE);
  const RunResult made = runWith("", dir_, TRAPWALK_LEVEL_BIN,
                                 {"random", "--size", side, "--seed", "1", "-o", "big.lvl"});
  ASSERT_EQ(made.status, 0) << made.err;

  {
    // In a block of its own: the walk read back is gone before the next command starts, whose
    // peak would count the test's memory at the start.
    const RunResult solved = runWith("", dir_, TRAPWALK_LEVEL_BIN, {"solve", "big.lvl"});
    EXPECT_EQ(solved.status, 0) << solved.err;
    EXPECT_GT(solved.out.size(), static_cast<std::size_t>(planes / 3)) << "a walk of a few steps";
    EXPECT_LT(solved.max_rss_kb * 1024, 2 * planes) << "solve: " << solved.max_rss_kb << " KiB";
  }
  const RunResult drawn =
      runWith("", dir_, TRAPWALK_LEVEL_BIN,
              {"render", "--contents", "--solution", "big.lvl", "-o", "big.svg"});
  EXPECT_EQ(drawn.status, 0) << drawn.err;
  EXPECT_LT(drawn.max_rss_kb * 1024, 2 * planes) << "render: " << drawn.max_rss_kb << " KiB";
}

}  // namespace
