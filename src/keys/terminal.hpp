// The terminal as key play holds it: the whole screen, single key presses without echo, colour
// where wanted; and given back as it was on every way out.
#pragma once

#include <curses.h>

#include <signal.h>

#include <chrono>
#include <memory>
#include <string>

#include "result.hpp"
#include "stop_source.hpp"

// What waiting for a key brought.
struct KeyEvent {
  enum Kind {
    Press,   // a key; code is its character or KEY_* code
    Resize,  // the window changed size; the screen has taken the new size already
    Stop,    // Ctrl-C, SIGTERM, SIGHUP or the run-time timer: leave at once
    Gone,    // the terminal went away
    Idle,    // no key came within the idle limit
  };
  Kind kind = Press;
  int code = 0;
};

// How key play highlights what matters.
struct Look {
  attr_t player = A_REVERSE;
  attr_t outcome = A_BOLD;
};

class Terminal {
 public:
  // Takes the terminal on standard input and output, for TERM. The stops end the wait for a key,
  // and so does Ctrl-C from now on, so that the terminal is restored in one place; Ctrl-Z is left
  // to ncurses, which restores the terminal while suspended and redraws on resume, unless there
  // is no shell to suspend to (the game leads its own session). With an idle limit above zero, no
  // key for that long ends the wait for one. `stops` must outlive the terminal.
  static Result<std::unique_ptr<Terminal>> open(const StopSource& stops,
                                                std::chrono::seconds idle = {});
  // Gives the terminal back with the settings it had, and the signals their old actions.
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Waits for the next key, a resize or a stop; or else until the idle limit has passed since the
  // last key (or since the terminal was taken). It wakes for nothing else: a served game waits
  // like this for most of its life. A stop that has come wins over every key, however many are
  // typed ahead.
  KeyEvent next();
  // Sends what was painted on the screen since the last call: only what changed.
  void show();

  // Colour unless NO_COLOR is set or the terminal has none.
  const Look& look() const { return look_; }

 private:
  explicit Terminal(const StopSource& stops) : stops_(stops) {}
  using Clock = std::chrono::steady_clock;
  enum class Wait { Ready, Again, Resized, Gone };
  Wait waitForInput();
  static int readKey(bool ready);
  bool takeNewSize();

  const StopSource& stops_;
  SCREEN* screen_ = nullptr;
  Look look_;
  std::chrono::seconds idle_{};
  Clock::time_point last_key_;
  ScopedSignal interrupt_;  // Ctrl-C as a stop
  ScopedSignal suspend_;    // Ctrl-Z ignored where there is no shell to suspend to
  int resizes_ = -1;        // a signalfd for SIGWINCH
  sigset_t outside_;        // the signal mask the terminal was taken with, given back with it
};
