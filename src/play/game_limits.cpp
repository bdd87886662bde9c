#include "game_limits.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <string>

#include "texts.hpp"

namespace {

// The write end of the pipe the ending signals write to. A handler can reach nothing else.
int ending_pipe = -1;

// Only what is safe in a handler: one write, which never blocks (a full pipe has been told
// already), and errno kept for the code it interrupted.
extern "C" void noteEnding(int signal) {
  const int saved = errno;
  const char number = static_cast<char>(signal);
  [[maybe_unused]] const ssize_t wrote = ::write(ending_pipe, &number, 1);
  errno = saved;
}

Result<Done> limit(int resource, std::int64_t value, const char* name) {
  if (value <= 0) return Done{};
  const auto bound = static_cast<rlim_t>(value);
  const rlimit both{bound, bound};
  if (setrlimit(resource, &both) != 0)
    return Failure{std::string("cannot set the ") + name + " limit: " + std::strerror(errno)};
  return Done{};
}

// fd itself when above the standard streams, or else a copy above them: a stream that was not
// open must stay so, and not turn into the pipe that took its number.
int aboveStandardStreams(int fd) {
  if (fd > STDERR_FILENO) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  ::close(fd);
  return moved;
}

Failure failed(const char* what) {
  return Failure{std::string(what) + ": " + std::strerror(errno)};
}

}  // namespace

Result<Done> limitResources(std::int64_t cpu_seconds, std::int64_t memory_bytes) {
  if (const auto cpu = limit(RLIMIT_CPU, cpu_seconds, "processor time"); !cpu) return cpu;
  return limit(RLIMIT_AS, memory_bytes, "memory");
}

int runTimeSignal() {
  return SIGRTMIN;
}

Result<int> catchEndingSignals() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return failed("cannot make a pipe");
  ends[0] = aboveStandardStreams(ends[0]);
  ends[1] = aboveStandardStreams(ends[1]);
  if (ends[0] < 0 || ends[1] < 0) return failed("cannot make a pipe");
  ending_pipe = ends[1];
  // No SA_RESTART: a signal ends a write that waits for a player who does not read.
  struct sigaction action {};
  action.sa_handler = noteEnding;
  sigemptyset(&action.sa_mask);
  for (const int signal : std::array{SIGTERM, SIGHUP}) {
    struct sigaction old {};
    sigaction(signal, &action, &old);
    if (old.sa_handler == SIG_IGN) sigaction(signal, &old, nullptr);
  }
  // The game's own timer, whatever its parent ignored.
  sigaction(runTimeSignal(), &action, nullptr);
  return ends[0];
}

Result<Done> startRunTimer(std::int64_t seconds) {
  if (seconds <= 0) return Done{};
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = runTimeSignal();
  timer_t timer{};
  if (timer_create(CLOCK_MONOTONIC, &event, &timer) != 0) return failed("cannot make a timer");
  const itimerspec once{{0, 0}, {static_cast<time_t>(seconds), 0}};
  if (timer_settime(timer, 0, &once, nullptr) != 0) return failed("cannot start the run time");
  return Done{};
}

std::string_view endingLine(int signal) {
  return signal == runTimeSignal() ? TIME_UP : SERVER_STOPPING;
}
