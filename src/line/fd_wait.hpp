// Waiting for a file descriptor within a time that runs down from one wait to the next.
#pragma once

#include <chrono>

// Waits until fd is ready for events (POLLIN, POLLOUT), or has ended or failed, for at most left
// (nanoseconds::max(): no limit), and takes the time waited off left; false when left ran out
// first. Interrupted waits resume with what is left; a wait that fails is left for the read or
// write that follows to report.
bool waitReady(int fd, short events, std::chrono::nanoseconds& left);
