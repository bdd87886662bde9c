// Key play's status line: the flag count, the steps, the time, where the player is, and the last
// message, in as much room as the window has.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct StatusFigures {
  std::int64_t flags = 0;
  std::int64_t all_flags = 0;
  std::int64_t steps = 0;
  std::int64_t seconds = 0;  // since the first step
  std::int64_t row = 0;      // the player's cell, counted from 1
  std::int64_t column = 0;
  std::int64_t side = 0;
  bool winnable = true;  // false: no game on the maze can collect every flag
};

// The time as m:ss.
std::string minutesAndSeconds(std::int64_t seconds);

// The line in at most `width` columns. Where the whole line does not fit, the words shorten
// first, then the position, the time, the steps and the message are left out in that order; a
// message that does not fit beside the count alone goes first instead, and the figures go as
// before. The flag count goes last, and is cut only where nothing else is left.
std::string statusLine(const StatusFigures& figures, std::string_view message, std::size_t width);
// The same into `out`, whose room is used again: a step costs no allocation.
void statusLine(const StatusFigures& figures, std::string_view message, std::size_t width,
                std::string& out);
