// Where the player of a hosted game connects from, for the game's record.
#pragma once

#include <functional>
#include <string>

// An IP address in its usual text form and a port number, each "unknown" when not known.
struct ClientAddress {
  std::string address = "unknown";
  std::string port = "unknown";
};

// Reads a variable of the environment: null when it is not set.
using EnvironmentFn = std::function<const char*(const char* name)>;

// The peer of `fd` when it is an IPv4 or IPv6 socket: the connection an engine handed the game,
// which no variable can misstate. Otherwise the first of these pairs whose address is set, as
// the engines name them: TRAPWALK_CLIENT_ADDR and TRAPWALK_CLIENT_PORT (the web gateway, whose
// games play on a terminal), TCPREMOTEIP and TCPREMOTEPORT (tcpserver), REMOTE_ADDR and
// REMOTE_PORT (systemd's sockets), SOCAT_PEERADDR and SOCAT_PEERPORT (socat). A variable is
// believed only as far as it reads as what it names: an address must be an IPv4 or IPv6 address
// (in brackets or not), given back in its usual form, IPv4 addresses mapped into IPv6 as plain
// IPv4; a port a whole number from 1 to 65535. Anything else is "unknown".
ClientAddress clientAddress(int fd, const EnvironmentFn& environment);
