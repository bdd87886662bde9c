// The terminal as key play holds it: the whole screen, single key presses without echo, colour
// and line drawing where the terminal has them; and given back as it was on every way out.
#pragma once

#include <curses.h>

#include <signal.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "key_decoder.hpp"
#include "look.hpp"
#include "result.hpp"
#include "stop_source.hpp"

// What waiting for a key brought.
struct KeyEvent {
  enum Kind {
    Press,   // a key; code is its character or KEY_* code
    Resize,  // the window changed size, or the game is back from a suspend: paint it all
    Stop,    // Ctrl-C, SIGTERM, SIGHUP or the run-time timer: leave at once
    Gone,    // the terminal went away
    Idle,    // no key came within the idle limit
    Tick,    // the time the caller asked to wake at has come
  };
  Kind kind = Press;
  int code = 0;
};

using KeyClock = std::chrono::steady_clock;

// Why the terminal on standard output cannot show key play (TERM=dumb cannot move its cursor);
// nothing when it can.
std::optional<std::string> unfitTerminal();

// The modes key play runs ncurses in, on the screen that is current: single keys without echo,
// no cursor. For the terminal, and for anything that measures key play without one.
void setKeyPlayModes();

class Terminal {
 public:
  // Takes the terminal on standard input and output, for TERM. The stops end the wait for a key,
  // and so does Ctrl-C from now on, so that the terminal is restored in one place. Ctrl-Z gives
  // the terminal back while the game is suspended, unless there is no shell to suspend to (the
  // game leads its own session): then it does nothing. With an idle limit above zero, no key for
  // that long ends the wait for one. `ascii` draws no lines even where the terminal can. `stops`
  // must outlive the terminal.
  static Result<std::unique_ptr<Terminal>> open(const StopSource& stops,
                                                std::chrono::seconds idle = {}, bool ascii = false);
  // Gives the terminal back with the settings it had, and the signals their old actions.
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Waits for the next key, a resize or a stop; or else until the idle limit has passed since the
  // last key (or since the terminal was taken), or until `wake` (Tick). It wakes for nothing
  // else: a served game waits like this for most of its life. A stop that has come wins over
  // every key, however many are typed ahead.
  KeyEvent next(std::optional<KeyClock::time_point> wake = std::nullopt);
  // Whether a key typed ahead is held already: its screen will be painted over at once, so what
  // was painted before it need not be sent.
  bool keyWaiting() const { return keys_.holdsKey(); }
  // Sends what was painted on the screen since the last call: only what changed.
  void show();

  const Look& look() const { return look_; }

 private:
  explicit Terminal(const StopSource& stops) : stops_(stops) {}
  enum class Wait { Input, Signal, Again, Timeout, Gone };
  Wait waitFor(std::optional<KeyClock::time_point> until);
  std::optional<KeyClock::time_point> wakeAt(std::optional<KeyClock::time_point> wake) const;
  bool readInput();
  KeyEvent takeSignal();
  bool takeNewSize();
  void suspend();

  const StopSource& stops_;
  SCREEN* screen_ = nullptr;
  Look look_;
  KeyDecoder keys_;
  std::chrono::seconds idle_{};
  KeyClock::time_point last_key_;
  ScopedSignal interrupt_;  // Ctrl-C as a stop
  ScopedSignal suspend_;    // Ctrl-Z: ours to handle, or ignored where there is no shell
  bool owns_suspend_ = false;
  int signals_ = -1;  // a signalfd for SIGWINCH, and SIGTSTP when Ctrl-Z is ours
  sigset_t outside_;  // the signal mask the terminal was taken with, given back with it
};
