// What the game does to the connection an engine hands it as its console, before the first byte
// of play, so that every engine (socat, tcpserver, xinetd, systemd's sockets) serves the same game
// without options of its own.
#pragma once

#include "result.hpp"

// With `out` a socket: the game gets SIGTERM when the engine that started it ends, a TCP socket
// gets TCP_NODELAY, and an `err` that is the very same connection
// (as inetd-style engines hand it over: on standard input, output and error alike) is pointed at
// /dev/null, so that what the game writes for its operator never reaches the player. Anything
// else (a terminal, a pipe, the journal's socket) is left as it is. Fails only when /dev/null
// cannot be opened.
Result<Done> prepareConnection(int out, int err);
