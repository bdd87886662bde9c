// The diagnostic logger: records on standard error behind a local date-and-time prefix.
#pragma once

#include <string_view>

// Writes "YYYY/MM/DD HH:MM:SS " + text + "\n" to standard error in one write. A failed write is
// ignored: the log is a diagnostic, and the game must go on without it.
void logRecord(std::string_view text);
