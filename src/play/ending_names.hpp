// The words a game's record line names its ending with (game_record.hpp's Ending, in its order).
// Header only, and standing on nothing, so that the web gateway, which reads its games' records
// back, checks their words against the very list the game writes them from.
#pragma once

#include <algorithm>
#include <array>
#include <string_view>

inline constexpr std::array<std::string_view, 16> ENDING_NAMES{
    "unknown",  "bomb",    "fake-flag",     "real-flag",        "input-ended",   "input-failed",
    "idle",     "time-up", "stopped",       "output-stalled",   "output-failed", "refused-level",
    "declined", "left",    "out-of-memory", "no-proof-of-work",
};

// Whether word is one of them, exactly.
inline bool isEndingName(std::string_view word) {
  return std::find(ENDING_NAMES.begin(), ENDING_NAMES.end(), word) != ENDING_NAMES.end();
}
