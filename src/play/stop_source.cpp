#include "stop_source.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <string>
#include <utility>

#include "player_texts.hpp"
#include "standard_streams.hpp"

namespace {

// What the handler reaches: nothing else is safe for it to touch.
volatile std::sig_atomic_t first_stop = 0;
int wake_end = -1;

// Notes the first stop, then wakes a waiting front end with one byte, which never blocks (a full
// pipe has been woken already); errno is kept for the code it interrupted. The flag is set before
// the byte goes, so a wait woken by the byte always finds it.
extern "C" void noteStop(int signal) {
  const int saved = errno;
  if (first_stop == 0) first_stop = signal;
  const char number = static_cast<char>(signal);
  [[maybe_unused]] const ssize_t wrote = ::write(wake_end, &number, 1);
  errno = saved;
}

// The stops block one another while one is handled, so that the first one noted is the first
// one that came.
struct sigaction stopAction() {
  struct sigaction action {};
  action.sa_handler = noteStop;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGTERM, SIGHUP, SIGINT, runTimeSignal()})
    sigaddset(&action.sa_mask, signal);
  return action;
}

}  // namespace

ScopedSignal::ScopedSignal(int signal, const struct sigaction& action, bool keep_ignored) {
  if (sigaction(signal, &action, &old_) != 0) return;
  signal_ = signal;
  if (keep_ignored && old_.sa_handler == SIG_IGN) restore();
}

ScopedSignal::~ScopedSignal() {
  restore();
}

ScopedSignal::ScopedSignal(ScopedSignal&& other) noexcept
    : signal_(std::exchange(other.signal_, 0)), old_(other.old_) {}

ScopedSignal& ScopedSignal::operator=(ScopedSignal&& other) noexcept {
  if (this != &other) {
    restore();
    signal_ = std::exchange(other.signal_, 0);
    old_ = other.old_;
  }
  return *this;
}

void ScopedSignal::restore() {
  if (signal_ != 0) sigaction(signal_, &old_, nullptr);
  signal_ = 0;
}

Result<std::unique_ptr<StopSource>> StopSource::open() {
  if (wake_end >= 0) return Failure{"a stop source is open already"};
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return systemFailure("cannot make a pipe");
  ends[0] = aboveStandardStreams(ends[0]);
  ends[1] = aboveStandardStreams(ends[1]);
  if (ends[0] < 0 || ends[1] < 0) {
    const Failure why = systemFailure("cannot make a pipe");
    for (const int end : ends)
      if (end >= 0) ::close(end);
    return why;
  }
  return std::unique_ptr<StopSource>(new StopSource(ends[0], ends[1]));
}

StopSource::StopSource(int read_end, int write_end) : read_end_(read_end), write_end_(write_end) {
  first_stop = 0;
  wake_end = write_end;
  const struct sigaction action = stopAction();
  caught_[0] = ScopedSignal(SIGTERM, action, true);
  caught_[1] = ScopedSignal(SIGHUP, action, true);
  // The game's own timer, whatever its parent ignored.
  caught_[2] = ScopedSignal(runTimeSignal(), action, false);
}

StopSource::~StopSource() {
  if (timer_made_) timer_delete(timer_);
  for (ScopedSignal& caught : caught_) caught = ScopedSignal();
  wake_end = -1;
  first_stop = 0;
  ::close(read_end_);
  ::close(write_end_);
}

Result<Done> StopSource::startRunTimer(std::int64_t seconds) {
  if (seconds <= 0) return Done{};
  if (!timer_made_) {
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = runTimeSignal();
    if (timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0)
      return systemFailure("cannot make a timer");
    timer_made_ = true;
  }
  const itimerspec once{{0, 0}, {static_cast<time_t>(seconds), 0}};
  if (timer_settime(timer_, 0, &once, nullptr) != 0)
    return systemFailure("cannot start the run time");
  return Done{};
}

int StopSource::stopSignal() const {
  return first_stop;
}

ScopedSignal StopSource::catchInterrupt() const {
  return ScopedSignal(SIGINT, stopAction(), true);
}

int runTimeSignal() {
  return SIGRTMIN;
}

std::string_view endingLine(int signal) {
  return signal == runTimeSignal() ? TIME_UP : SERVER_STOPPING;
}

int endRunBy(int status, int signal, std::unique_ptr<StopSource> stops) {
  if (signal == 0) return status;
  stops.reset();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
  return status;
}
