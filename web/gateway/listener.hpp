// The socket the gateway serves on: the one systemd passes it (socket activation), so that the
// service itself may be denied the network; else one it binds itself.
#pragma once

#include <string>

#include "result.hpp"

struct Listener {
  int fd;
  int family;        // AF_INET or AF_INET6
  std::string host;  // the address it listens on, as a URL names it
  int port;
};

// The listening socket systemd passed, if it passed one (LISTEN_FDS), else a new one bound to
// host:port. The failure is one line: a passed socket that is not one listening TCP socket, or a
// host and port that cannot be listened on.
Result<Listener> openListener(const std::string& host, int port);
