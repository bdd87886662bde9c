// A check that plays (trapwalk-level probe): a served game, reached over TCP, must play the
// winning walk of a level its operator holds, from the start question to the flag line that level
// earns, byte for byte and within a bounded time. A connection that is merely accepted proves
// nothing more than that something listens; this proves that the challenge can be won.
#pragma once

#include <sys/socket.h>

#include <chrono>
#include <string>
#include <string_view>

#include "result.hpp"

// Where the game is served.
struct ProbeAddress {
  std::string name;  // as the user wrote it: "127.0.0.1:4747"
  sockaddr_storage address{};
  socklen_t size = 0;
};

// "HOST:PORT", or "[ADDRESS]:PORT" for an IPv6 address; HOST an IPv4 or IPv6 address or
// localhost (127.0.0.1), the port a whole number from 1 to 65535. No name is looked up: linked
// statically, as it is to run in a container that holds nothing else, the toolkit could ask no
// name service but the C library it was built with.
Result<ProbeAddress> probeAddress(std::string_view text);

// What a player of a menu level sends, and all that the game sends back to the end of the flag
// line.
struct ProbeScript {
  std::string input;     // "y", the menu choice, then the winning walk, one line each
  std::string expected;  // the start question, the menu, and the game as the line dialogue plays it
  std::size_t flag_line = 0;  // where the flag line starts in `expected`
  std::size_t steps = 0;
  bool real_flag = false;  // whether the flag line holds the real flag
};

// The most a probe holds of what the game sends: the whole game, which it knows before it connects.
inline constexpr std::size_t MAX_PROBE_BYTES = std::size_t{256} << 20;

// About what the game sends while `walk_steps` steps are played on a maze of `rows` x `cols`
// cells: a drawing after every step.
inline std::size_t probeBytes(std::size_t walk_steps, std::size_t rows, std::size_t cols) {
  return (walk_steps + 1) * (2 * rows + 1) * (4 * cols + 2);
}

// The script of the level file `level` won by `walk` (its steps, as solve prints them without
// line ends), played as the menu's choice (menu_choice, "3" or "4") under the expected flag digest
// `digest`: made by playing the walk through the game's own line dialogue here.
Result<ProbeScript> probeScript(const std::string& level, std::string_view walk,
                                std::string_view menu_choice, std::string_view digest);

// Connects to `at`, sends the script's input, and reads until all that it expects has come.
// Fails with one line, without the program's name, saying what went wrong: no connection (the
// system's reason), a server that says it is full (its line), a byte other than the game's (where,
// and both texts around it, but never any of the flag line, which may hold a contest's real
// flag), a connection that ended early, or `limit` passed, connecting included.
Result<Done> runProbe(const ProbeAddress& at, const ProbeScript& script,
                      std::chrono::milliseconds limit);
