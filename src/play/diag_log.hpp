// The diagnostic logger: records on standard error behind a local date-and-time prefix.
#pragma once

#include <string>
#include <string_view>

// "YYYY/MM/DD HH:MM:SS " (local time, now) + text + "\n": a record made now and written later,
// by a front end that must not write while the screen is its own.
std::string logLine(std::string_view text);

// Writes a whole record to standard error in one write. A failed write is ignored: the log is a
// diagnostic, and the game must go on without it.
void writeLogLine(std::string_view line);
