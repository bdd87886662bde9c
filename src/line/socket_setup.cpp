#include "socket_setup.hpp"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>

namespace {

// The protocol of the socket fd, or none (-1) when fd is no socket.
int socketProtocol(int fd) {
  int protocol = 0;
  socklen_t size = sizeof protocol;
  if (getsockopt(fd, SOL_SOCKET, SO_PROTOCOL, &protocol, &size) != 0) return -1;
  return protocol;
}

bool sameFile(int a, int b) {
  struct stat x {};
  struct stat y {};
  return fstat(a, &x) == 0 && fstat(b, &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

// engine_log for the game's operator, or else /dev/null; -1 when neither opens.
int operatorStream(const std::string& engine_log, int connection) {
  // Never the connection itself, whatever the engine's error stream turns out to be.
  const int log = open(engine_log.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC);
  if (log >= 0 && !sameFile(log, connection)) return log;
  if (log >= 0) close(log);
  return open("/dev/null", O_WRONLY | O_CLOEXEC);
}

}  // namespace

std::string enginesErrorStream() {
  return "/proc/" + std::to_string(getppid()) + "/fd/2";
}

Result<Done> prepareConnection(int out, int err, const std::string& engine_log) {
  const int protocol = socketProtocol(out);
  if (protocol < 0) return Done{};
  // An engine that ends (xinetd told to stop, say) leaves its games running, and in a container
  // the kernel then kills them without a word once the first process is gone: each game ends as
  // for a stopping server instead, and tells its player so.
  (void)prctl(PR_SET_PDEATHSIG, SIGTERM);
  // A level starts with its load line (6 bytes) and then the maze. Under Nagle's rule the maze
  // waits until the player's side acknowledges the load line, and that side delays its
  // acknowledgement by 40 ms or more, so every level would start that much late. The console
  // writes each reply in one call, so without the delay a reply still leaves whole, not a
  // packet per piece.
  if (protocol == IPPROTO_TCP) {
    const int on = 1;
    // A socket that refuses it still plays, only later: nothing to stop for.
    (void)setsockopt(out, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  if (!sameFile(err, out)) return Done{};
  const int elsewhere = operatorStream(engine_log, out);
  const bool moved = elsewhere >= 0 && dup2(elsewhere, err) >= 0;
  const Result<Done> kept_off =
      moved ? Result<Done>(Done{}) : systemFailure("cannot keep standard error off the connection");
  if (elsewhere >= 0) close(elsewhere);
  return kept_off;
}
