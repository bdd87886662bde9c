// The player's console: trimmed lines in, whole screens out, and the ways a run ends early.
#pragma once

#include <chrono>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "line_input.hpp"

class Console {
 public:
  // limits: what a player on the other end of a socket may cost (none by default).
  Console(int in, int out, LineLimits limits = {})
      : in_(LineReader::forFd(in, limits)), out_(out), idle_(limits.idle) {}

  // Writes the pieces in order with as few system calls as the kernel allows, so that a screen
  // ending in a prompt is on the console before the program waits. If the console has gone away,
  // the run ends with status 1 rather than drawing into the void.
  // A screen is a handful of texts, gathered without allocating; more than MAX_PIECES still
  // work, in more than one call.
  static constexpr std::size_t MAX_PIECES = 16;
  void write(std::span<const std::string_view> pieces);
  void write(std::initializer_list<std::string_view> pieces) {
    write(std::span(pieces.begin(), pieces.size()));
  }
  void write(std::string_view text) { write({text}); }

  // The next input line with its white space trimmed. When input has ended, the run ends
  // cleanly (a line end, status 0); so it does when the idle limit passes without a line (a
  // line end and one line saying so). When reading fails, the prompt's line is ended too, then
  // the run ends with a message on standard error and status 1.
  std::string readTrimmed();
  // Whether the last line read was longer than the longest line and cut to it: never a valid
  // answer or step, whatever its first bytes say.
  bool lastLineCut() const { return in_.overLong(); }

  // Writes "message\n" to standard error and ends the process with status.
  [[noreturn]] static void fail(std::string_view message, int status);

 private:
  void flush(struct iovec* parts, int count);

  LineReader in_;
  int out_;
  std::chrono::milliseconds idle_;
  std::string line_;
};
