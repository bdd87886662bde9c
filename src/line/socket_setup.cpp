#include "socket_setup.hpp"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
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

}  // namespace

Result<Done> prepareConnection(int out, int err) {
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
  const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
  const bool moved = nowhere >= 0 && dup2(nowhere, err) >= 0;
  const std::string why = moved ? "" : std::strerror(errno);
  if (nowhere >= 0) close(nowhere);
  if (!moved) return Failure{"cannot keep standard error off the connection: " + why};
  return Done{};
}
