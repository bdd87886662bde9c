// The refusals' lines within their bound: each second's share written, the rest counted in one
// line once the second is over, whether a later refusal or the end of the second tells it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "refusal_log.hpp"

namespace {

using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

TEST(RefusalLog, WritesEachSecondsShareThenCountsTheRestOnce) {
  RefusalLog log(2);
  const auto t0 = RefusalLog::Clock::time_point() + 100s;
  EXPECT_EQ(log.refused("192.0.2.1", "foreign origin", t0),
            Lines{"refused 192.0.2.1: foreign origin"});
  EXPECT_EQ(log.refused("192.0.2.2", "server full", t0 + 100ms),
            Lines{"refused 192.0.2.2: server full"});
  EXPECT_EQ(log.refused("192.0.2.3", "server full", t0 + 200ms), Lines{});
  EXPECT_EQ(log.refused("192.0.2.3", "server full", t0 + 300ms), Lines{});
  EXPECT_EQ(log.flush(t0 + 900ms), Lines{}) << "the second is not over";
  EXPECT_EQ(log.secondEnds(), t0 + 1s);
  // A refusal in the next second tells the count first, and has a line of its own.
  EXPECT_EQ(log.refused("192.0.2.4", "foreign host", t0 + 1500ms),
            (Lines{"refused 2 more connections in one second, left out of the log",
                   "refused 192.0.2.4: foreign host"}));
  EXPECT_EQ(log.flush(t0 + 5s), Lines{}) << "nothing left out since";
  // Left out, then told by the end of the second alone.
  log.refused("192.0.2.5", "foreign host", t0 + 6s);
  log.refused("192.0.2.5", "foreign host", t0 + 6s);
  log.refused("192.0.2.5", "foreign host", t0 + 6s);
  EXPECT_EQ(log.flush(log.secondEnds()),
            Lines{"refused 1 more connections in one second, left out of the log"});
  EXPECT_EQ(log.flush(t0 + 60s), Lines{}) << "told once";
}

}  // namespace
