// The limits a host gives each game on its command line, set by the game on itself at start so
// that no watchdog or wrapper per game is needed, whatever engine starts it. Its run time is the
// stop source's (stop_source.hpp).
#pragma once

#include <cstdint>

#include "result.hpp"

// Sets the processor-time limit (RLIMIT_CPU, seconds) and the address-space limit (RLIMIT_AS,
// bytes), each only when given (above zero), soft and hard alike, so that nothing in the game
// can raise them again. Past the processor time the kernel kills the game (SIGKILL, since the
// soft limit is the hard one); past the address space an allocation fails. Failure names the
// limit the system refused, such as one above the hard limit the game was started with.
Result<Done> limitResources(std::int64_t cpu_seconds, std::int64_t memory_bytes);
