// The ticks that tell a write to a pipe or a terminal how long its reader has taken nothing.
// Those take no per-call non-blocking flag, so the write blocks as usual and an interval timer
// interrupts it now and then to count. The timer's signal (SIGALRM) is this clock's: its handler
// is installed, without SA_RESTART, when the clock is made, and the old one is given back when it
// goes. One clock at a time.
#pragma once

#include <chrono>
#include <csignal>

#include "stop_source.hpp"

class StallClock {
 public:
  // Ticks every `period` while running.
  explicit StallClock(std::chrono::microseconds period);
  ~StallClock() = default;
  StallClock(const StallClock&) = delete;
  StallClock& operator=(const StallClock&) = delete;

  // Runs the timer from the count of 0 until the returned object goes: the time of one write.
  class Running {
   public:
    explicit Running(std::chrono::microseconds period);
    ~Running();
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
  };
  [[nodiscard]] Running run() const { return Running(period_); }

  // The ticks since the clock last started running.
  std::sig_atomic_t ticks() const;

 private:
  std::chrono::microseconds period_;
  ScopedSignal handler_;
};
