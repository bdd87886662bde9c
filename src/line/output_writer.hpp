// The console's output: every byte of a screen written, and, for a player on the other end of a
// connection, a bound on how long the writing may wait for that player to take them.
#pragma once

#include <sys/uio.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include "result.hpp"
#include "stall_clock.hpp"
#include "stop_source.hpp"

// How far a write went when no system call failed.
enum class Written : std::uint8_t {
  All,      // every byte
  Stalled,  // no byte was taken for the stall limit; the rest is left unwritten
  Stopped,  // the stop descriptor said the game must end; the rest is left unwritten
};

// Whether every byte went out.
inline bool whole(const Result<Written>& written) {
  return written && *written == Written::All;
}

class OutputWriter {
 public:
  // stall: how long a write may go without a byte taken before it gives up. Zero waits as long as
  // the reader does, as for a local player, and changes nothing about how fd is written.
  // stops (none by default): a stop ends a write that waits for the reader; its signal interrupts
  // a blocked write. A pipe or a terminal with a stall limit brings its own stall clock, which
  // holds SIGALRM for as long as the writer lives.
  explicit OutputWriter(int fd, std::chrono::milliseconds stall = {},
                        const StopSource* stops = nullptr);

  // Writes every byte of parts[0 .. count) in order, resuming after short writes, and says how far
  // it went; a write that fails is a failure with its errno. The limit is on a time without
  // progress, not on the whole write: a slow reader who keeps reading gets every byte, however
  // long that takes.
  Result<Written> writeAll(iovec* parts, int count);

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
