// The console's output: every byte of a screen written, and, for a player on the other end of a
// connection, a bound on how long the writing may wait for that player to take them.
#pragma once

#include <sys/uio.h>

#include <chrono>
#include <memory>

#include "stall_clock.hpp"
#include "stop_source.hpp"

class OutputWriter {
 public:
  enum class Status {
    Written,  // every byte
    Failed,   // errno tells why
    Stalled,  // no byte was taken for the stall limit; the rest is left unwritten
    Stopped,  // the stop descriptor said the game must end; the rest is left unwritten
  };

  // stall: how long a write may go without a byte taken before it gives up. Zero waits as long as
  // the reader does, as for a local player, and changes nothing about how fd is written.
  // stops (none by default): a stop ends a write that waits for the reader; its signal interrupts
  // a blocked write. A pipe or a terminal with a stall limit brings its own stall clock, which
  // holds SIGALRM for as long as the writer lives.
  explicit OutputWriter(int fd, std::chrono::milliseconds stall = {},
                        const StopSource* stops = nullptr);

  // Writes every byte of parts[0 .. count) in order, resuming after short writes. The limit is on
  // a time without progress, not on the whole write: a slow reader who keeps reading gets every
  // byte, however long that takes.
  Status writeAll(iovec* parts, int count);

  int fd() const { return fd_; }

 private:
  enum class Way { Blocking, Socket, Ticking };
  static Way wayFor(int fd, std::chrono::milliseconds stall, const StopSource* stops);

  int fd_;
  std::chrono::milliseconds stall_;
  const StopSource* stops_;
  Way way_;
  std::unique_ptr<StallClock> clock_;  // for the Ticking way only
};
