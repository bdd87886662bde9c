// Waiting for a file descriptor within a time that runs down from one wait to the next.
#pragma once

#include <chrono>

enum class Waited {
  Ready,     // fd is ready, has ended or failed
  TimedOut,  // the time ran out first
  Stopped,   // the stop descriptor became readable: the game must end
};

// Waits until fd is ready for events (POLLIN, POLLOUT), or has ended or failed, for at most left
// (nanoseconds::max(): no limit), and takes the time waited off left; or until stop (-1: none)
// is readable, which wins over fd. Interrupted waits resume with what is left; a wait that fails
// is left for the read or write that follows to report.
Waited waitReady(int fd, short events, std::chrono::nanoseconds& left, int stop = -1);
