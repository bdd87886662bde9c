// What the game does to the connection an engine hands it as its console, before the first byte
// of play, so that every engine (socat, tcpserver, xinetd, systemd's sockets) serves the same game
// without options of its own.
#pragma once

#include "result.hpp"

#include <string>

// The engine's own standard error: that of the process that started the game.
std::string enginesErrorStream();

// With `out` a socket: the game gets SIGTERM when the engine that started it ends, a TCP socket
// gets TCP_NODELAY, and an `err` that is the very same connection
// (as inetd-style engines hand it over: on standard input, output and error alike) is pointed at
// `engine_log`, opened to append, so that what the game writes for its operator (its record, a
// random maze's) goes where the engine's own messages go and never reaches the player; at
// /dev/null when the game may not open that (an engine of another user, a journal's socket).
// Anything else (a terminal, a pipe, the journal's socket) is left as it is. Fails only when
// /dev/null cannot be opened.
Result<Done> prepareConnection(int out, int err,
                               const std::string& engine_log = enginesErrorStream());
