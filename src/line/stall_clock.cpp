#include "stall_clock.hpp"

#include <sys/time.h>

#include <cerrno>

namespace {

volatile std::sig_atomic_t ticks_so_far = 0;

extern "C" void countTick(int) {
  ticks_so_far = ticks_so_far + 1;
}

struct sigaction tickAction() {
  struct sigaction action {};
  action.sa_handler = countTick;
  sigemptyset(&action.sa_mask);
  return action;
}

itimerval every(std::chrono::microseconds period) {
  const auto us = static_cast<suseconds_t>(period.count() % 1'000'000);
  const auto s = static_cast<time_t>(period.count() / 1'000'000);
  return {{s, us}, {s, us}};
}

}  // namespace

StallClock::StallClock(std::chrono::microseconds period)
    : period_(period), handler_(SIGALRM, tickAction(), false) {}

StallClock::Running::Running(std::chrono::microseconds period) {
  ticks_so_far = 0;
  const itimerval interval = every(period);
  setitimer(ITIMER_REAL, &interval, nullptr);
}

StallClock::Running::~Running() {
  // Whatever the write failed with stays for its caller to read.
  const int saved = errno;
  const itimerval off{};
  setitimer(ITIMER_REAL, &off, nullptr);
  errno = saved;
}

std::sig_atomic_t StallClock::ticks() const {
  return ticks_so_far;
}
