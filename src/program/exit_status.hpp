// The exit statuses of the game and the level toolkit, in one place: the manual pages and both
// --help texts list them.
#pragma once

// The game: a game ended, the answer was N, or input ended. The toolkit: done, no warnings.
inline constexpr int EXIT_DONE = 0;
// The game: standard input or output failed, or the terminal could not be used.
inline constexpr int EXIT_IO_FAILED = 1;
// The toolkit: check found warnings; solve and flag found no game ending with every flag.
inline constexpr int EXIT_FINDINGS = 1;
// A level file cannot be read, written or played, or a text form is malformed.
inline constexpr int EXIT_FAILED = 2;
// The command line is wrong (64, EX_USAGE of sysexits.h); so is key play without a terminal.
inline constexpr int EXIT_USAGE = 64;
