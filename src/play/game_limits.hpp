// The limits a host gives each game on its command line, set by the game on itself at start so
// that no watchdog or wrapper per game is needed, whatever engine starts it; and the signals that
// end a game early.
#pragma once

#include <cstdint>
#include <string_view>

#include "result.hpp"

// Sets the processor-time limit (RLIMIT_CPU, seconds) and the address-space limit (RLIMIT_AS,
// bytes), each only when given (above zero), soft and hard alike, so that nothing in the game
// can raise them again. Past the processor time the kernel kills the game (SIGKILL, since the
// soft limit is the hard one); past the address space an allocation fails. Failure names the
// limit the system refused, such as one above the hard limit the game was started with.
Result<Done> limitResources(std::int64_t cpu_seconds, std::int64_t memory_bytes);

// The signal of the run-time timer. Not SIGALRM: the console's bounded writes tick with that one,
// and their interval timer would replace the run time's.
int runTimeSignal();

// From now on SIGTERM, SIGHUP and the run-time timer's signal only write their number, one byte
// each, into a pipe, and interrupt the system call under way; returns the pipe's read end, which
// is readable from the first of them on, so that a wait on it together with the console misses
// none. SIGTERM or SIGHUP ignored from the start (nohup) stays ignored.
Result<int> catchEndingSignals();

// Starts the run-time timer: runTimeSignal() once seconds of time have passed (none for 0). On a
// monotonic clock: setting the system's clock neither shortens nor lengthens a game.
Result<Done> startRunTimer(std::int64_t seconds);

// The line that ends a game for signal: the run time's, or a stopping server's.
std::string_view endingLine(int signal);
