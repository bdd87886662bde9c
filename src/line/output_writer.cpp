#include "output_writer.hpp"

#include <limits.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "fd_wait.hpp"

// A write that may not wait for ever must not block past its limit, and waiting for POLLOUT before
// a blocking write is not enough: POLLOUT promises room for some bytes, not for a whole screen, and
// a blocking write of more than fits waits for the rest as long as the reader takes. The writes
// themselves must give up, each way without touching the descriptor's file status flags: those
// belong to the open file description, which the game may share with others (the shell's terminal,
// a command beside it in a pipeline, the engine that handed it over). O_NONBLOCK set there changes
// their reads and writes too, and stays behind if the game is killed before it can take it back.
//
//   Socket   what every engine that accepts connections hands over (socat, systemd's Accept=yes).
//            MSG_DONTWAIT makes this one call non-blocking and nothing else; between calls, a wait
//            for room that counts the time without progress down. Exact, and no system call more
//            than before while the reader keeps up.
//   Ticking  pipes (a WebSocket gateway's) and terminals, which take no such per-call flag
//            (pwritev2's RWF_NOWAIT: terminals refuse it, and not every kernel takes it for pipes).
//            The write blocks as before, and an interval timer whose signal handler is installed
//            without SA_RESTART interrupts it every tenth of the limit: the write returns what it
//            wrote so far, or EINTR when nothing went. Ticks counted since the last byte went out
//            tell the stall to within a tenth of the limit. It works on any kind of file, and
//            costs two setitimer calls per screen. The timer and its signal are the writer's
//            stall clock's (stall_clock.hpp). A tick that comes just before the write starts
//            is counted all the same, and the next one interrupts the write.
//
// A stop (a server that stops, the run time) ends a write that waits for the reader in each way:
// the socket's wait for room watches the stop's descriptor too, and in the others the stop's
// signal, also installed without SA_RESTART, interrupts the blocked write, after which the stop
// is looked at. A socket with a stop but no stall limit goes the Socket way, whose wait sees a
// stop that came just before it; a pipe or terminal without a stall limit blocks in the write,
// and a stop that comes just before the write starts is seen after it.
namespace {

constexpr int TICKS_PER_LIMIT = 10;

// Drops the first `wrote` bytes from parts[0 .. count).
void skipWritten(iovec*& parts, int& count, std::size_t wrote) {
  while (count > 0 && wrote >= parts->iov_len) {
    wrote -= parts->iov_len;
    ++parts;
    --count;
  }
  if (count > 0) {
    parts->iov_base = static_cast<char*>(parts->iov_base) + wrote;
    parts->iov_len -= wrote;
  }
}

int batch(int count) {
  return std::min(count, IOV_MAX);
}

bool wouldBlock() {
  return errno == EAGAIN || errno == EWOULDBLOCK;
}

bool stopped(const StopSource* stops) {
  return stops != nullptr && stops->stopped();
}

int stopFd(const StopSource* stops) {
  return stops != nullptr ? stops->fd() : -1;
}

Result<Written> writeBlocking(int fd, iovec* parts, int count, const StopSource* stops) {
  while (count > 0) {
    const ssize_t wrote = ::writev(fd, parts, batch(count));
    if (wrote >= 0) {
      skipWritten(parts, count, static_cast<std::size_t>(wrote));
      // A short write is where a stop's signal lands: an ending game writes no more.
      if (count > 0 && stopped(stops)) return Written::Stopped;
      continue;
    }
    if (errno == EINTR) {
      if (stopped(stops)) return Written::Stopped;
      continue;
    }
    if (!wouldBlock()) return systemFailure("write");
    std::chrono::nanoseconds forever = std::chrono::nanoseconds::max();
    if (waitReady(fd, POLLOUT, forever, stopFd(stops)) == Waited::Stopped) return Written::Stopped;
  }
  return Written::All;
}

Result<Written> writeSocket(int fd, iovec* parts, int count, std::chrono::milliseconds stall,
                            const StopSource* stops) {
  const std::chrono::nanoseconds limit =
      stall.count() > 0 ? std::chrono::nanoseconds(stall) : std::chrono::nanoseconds::max();
  std::chrono::nanoseconds left = limit;
  while (count > 0) {
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = static_cast<decltype(message.msg_iovlen)>(batch(count));
    const ssize_t sent = ::sendmsg(fd, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent > 0) {
      skipWritten(parts, count, static_cast<std::size_t>(sent));
      left = limit;
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && !wouldBlock()) return systemFailure("write");
    switch (waitReady(fd, POLLOUT, left, stopFd(stops))) {
      case Waited::Ready:
        break;
      case Waited::TimedOut:
        return Written::Stalled;
      case Waited::Stopped:
        return Written::Stopped;
    }
  }
  return Written::All;
}

Result<Written> writeTicking(int fd, iovec* parts, int count, const StallClock& clock,
                             const StopSource* stops) {
  const StallClock::Running running = clock.run();
  std::sig_atomic_t progress = 0;  // the tick count when a byte last went out
  while (count > 0) {
    const ssize_t wrote = ::writev(fd, parts, batch(count));
    if (wrote > 0) {
      skipWritten(parts, count, static_cast<std::size_t>(wrote));
      progress = clock.ticks();
      // As in writeBlocking: the stop's signal cut this write short, and the next would block.
      if (count > 0 && stopped(stops)) return Written::Stopped;
      continue;
    }
    if (wrote < 0 && wouldBlock()) {
      // Left non-blocking by whoever handed it over: a wait for room, which a tick ends too.
      pollfd wait{fd, POLLOUT, 0};
      ::poll(&wait, 1, -1);
    } else if (wrote < 0 && errno != EINTR) {
      return systemFailure("write");
    }
    if (clock.ticks() - progress >= TICKS_PER_LIMIT) return Written::Stalled;
    if (stopped(stops)) return Written::Stopped;
  }
  return Written::All;
}

}  // namespace

OutputWriter::Way OutputWriter::wayFor(int fd, std::chrono::milliseconds stall,
                                       const StopSource* stops) {
  struct stat file {};
  if ((stall.count() <= 0 && stops == nullptr) || fstat(fd, &file) != 0) return Way::Blocking;
  if (S_ISSOCK(file.st_mode)) return Way::Socket;
  return stall.count() > 0 ? Way::Ticking : Way::Blocking;
}

OutputWriter::OutputWriter(int fd, std::chrono::milliseconds stall, const StopSource* stops)
    : fd_(fd), stall_(stall), stops_(stops), way_(wayFor(fd, stall, stops)) {
  if (way_ == Way::Ticking)
    clock_ = std::make_unique<StallClock>(
        std::max(std::chrono::microseconds(stall) / TICKS_PER_LIMIT, std::chrono::microseconds(1)));
}

Result<Written> OutputWriter::writeAll(iovec* parts, int count) {
  switch (way_) {
    case Way::Socket:
      return writeSocket(fd_, parts, count, stall_, stops_);
    case Way::Ticking:
      return writeTicking(fd_, parts, count, *clock_, stops_);
    case Way::Blocking:
      break;
  }
  return writeBlocking(fd_, parts, count, stops_);
}
