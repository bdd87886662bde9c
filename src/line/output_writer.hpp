// The console's output: every byte of a screen written, and, for a player on the other end of a
// connection, a bound on how long the writing may wait for that player to take them.
#pragma once

#include <sys/uio.h>

#include <chrono>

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
  // stop (-1: none): a descriptor that becomes readable when the game must end, which ends a write
  // that waits for the reader; the signal that makes it readable interrupts a blocked write.
  explicit OutputWriter(int fd, std::chrono::milliseconds stall = {}, int stop = -1);

  // Writes every byte of parts[0 .. count) in order, resuming after short writes. The limit is on
  // a time without progress, not on the whole write: a slow reader who keeps reading gets every
  // byte, however long that takes.
  Status writeAll(iovec* parts, int count);

  int fd() const { return fd_; }

 private:
  enum class Way { Blocking, Socket, Ticking };
  static Way wayFor(int fd, std::chrono::milliseconds stall, int stop);

  int fd_;
  std::chrono::milliseconds stall_;
  int stop_;
  Way way_;
};
