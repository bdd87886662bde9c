// The one source of the stops that end a game early: a server that stops (SIGTERM), a hang-up
// (SIGHUP), the game's run time, and Ctrl-C while key play holds the terminal. Made in main and
// handed to both front ends, which look at it between any two lines or keys, however fast they
// come.
#pragma once

#include <signal.h>

#include <cstdint>
#include <memory>
#include <string_view>

#include "result.hpp"

// A signal's action for as long as this lives; then the one it had before.
class ScopedSignal {
 public:
  ScopedSignal() = default;  // holds no signal
  // Sets `action` for `signal`. With keep_ignored, a signal ignored from the start (nohup) stays
  // ignored and nothing is set.
  ScopedSignal(int signal, const struct sigaction& action, bool keep_ignored);
  ~ScopedSignal();
  ScopedSignal(ScopedSignal&& other) noexcept;
  ScopedSignal& operator=(ScopedSignal&& other) noexcept;

 private:
  void restore();

  int signal_ = 0;
  struct sigaction old_ {};
};

class StopSource {
 public:
  // From now on SIGTERM, SIGHUP and the run-time timer's signal only note the first stop and wake
  // fd(); they interrupt the system call under way (no SA_RESTART), so that a write blocked on a
  // player who does not read ends too. SIGTERM or SIGHUP ignored from the start stays ignored.
  // One at a time: a signal handler can reach only one.
  static Result<std::unique_ptr<StopSource>> open();
  // Gives the signals their old actions back and drops the run-time timer.
  ~StopSource();
  StopSource(const StopSource&) = delete;
  StopSource& operator=(const StopSource&) = delete;

  // Starts the run-time timer: a stop once `seconds` have passed (none for 0). On a monotonic
  // clock: setting the system's clock neither shortens nor lengthens a game.
  Result<Done> startRunTimer(std::int64_t seconds);

  // The signal of the first stop, or 0 while none came. Costs no system call: it reads what the
  // handler wrote, so it can be asked before every line or key.
  int stopSignal() const;
  bool stopped() const { return stopSignal() != 0; }
  // Readable from the first stop on, and never drained: a wait for input that watches it too ends
  // at once whenever the stop came, before the wait or during it.
  int fd() const { return read_end_; }

  // While the returned action lives, Ctrl-C (SIGINT) is a stop as well, so that key play gives
  // the terminal back in one place; a SIGINT ignored from the start stays ignored.
  [[nodiscard]] ScopedSignal catchInterrupt() const;

 private:
  StopSource(int read_end, int write_end);

  int read_end_;
  int write_end_;
  ScopedSignal caught_[3];
  timer_t timer_{};
  bool timer_made_ = false;
};

// The signal of the run-time timer.
int runTimeSignal();

// The line that ends a game stopped by `signal`: the run time's, or a stopping server's.
std::string_view endingLine(int signal);

// Ends a run that a front end has played: with `status`, or, when a stop's `signal` (not 0) is to
// end it, by that signal once `stops` has given the handlers back, as the run would have ended
// had no front end caught it. A program that plays a game ends through this, so that a shell
// sees Ctrl-C or SIGTERM the same from each.
int endRunBy(int status, int signal, std::unique_ptr<StopSource> stops);
