// Descriptors the game opens for itself, kept off the standard streams' numbers.
#pragma once

#include <fcntl.h>
#include <unistd.h>

// fd itself when above the standard streams, or else a copy above them (close-on-exec), fd
// closed: a stream that was not open must stay so, and not turn into the descriptor that took
// its number. -1 when no copy can be made.
inline int aboveStandardStreams(int fd) {
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  ::close(fd);
  return moved;
}
