// The player's console: trimmed lines in, whole screens out, and the ways a run ends early.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "game_record.hpp"
#include "line_input.hpp"
#include "output_writer.hpp"

// Why the console has no line to hand back.
enum class NoLine : std::uint8_t {
  InputEnded,     // standard input ended before a new line began
  IdleTimeout,    // no line came within the idle limit
  ReadFailed,     // reading standard input failed
  OutputFailed,   // an earlier write failed: the player can no longer see the game
  OutputStalled,  // under the idle limit, the player took no byte of a screen for that long
  Stopped,        // the run time passed or the server is stopping (the stop source says which)
};

// A trimmed input line, or why none came.
using Reply = std::variant<std::string, NoLine>;

class Console {
 public:
  // limits: what a player on the other end of a socket may cost (none by default).
  Console(int in, int out, LineLimits limits = {})
      : Console(LineReader::forFd(in, limits), out, STDERR_FILENO, limits.idle, limits.stops) {}
  // Reads lines from `in` and writes the screens to out and the messages to err: tests play a
  // whole dialogue in process through a reader of their own. stops: as in LineLimits.
  Console(LineReader in, int out, int err, std::chrono::milliseconds idle = {},
          const StopSource* stops = nullptr)
      : in_(std::move(in)), out_(out, idle, stops), err_(err), idle_(idle), stops_(stops) {}

  // Writes the pieces in order with as few system calls as the kernel allows, so that a screen
  // ending in a prompt is on the console before the program waits. If the console has gone away,
  // nothing more is written, and the next read hands back NoLine::OutputFailed: the run ends
  // rather than drawing into the void. Under the idle limit, a console that takes no byte for
  // that long ends the run as an idle player does, with status 0, but without a word more (the
  // next read hands back NoLine::OutputStalled): there is no room for one.
  // A screen is a handful of texts, gathered without allocating; more than MAX_PIECES still
  // work, in more than one call.
  static constexpr std::size_t MAX_PIECES = 16;
  void write(std::span<const std::string_view> pieces);
  void write(std::initializer_list<std::string_view> pieces) {
    write(std::span(pieces.begin(), pieces.size()));
  }
  void write(std::string_view text) { write({text}); }

  // The next input line with its white space trimmed, or why there is none. A stop that has come
  // wins over every line, however many have been read already.
  Reply readTrimmed();
  // Whether the last line read was longer than the longest line and cut to it: never a valid
  // answer or step, whatever its first bytes say.
  bool lastLineCut() const { return in_.overLong(); }

  // Ends the run for the reason no line came, and returns its exit status. When input has ended,
  // the prompt's line is ended (status 0); so it is when the idle limit passes, with one line
  // saying so. When reading failed, the prompt's line is ended too, then a message goes to
  // standard error (status 1). When output failed, status 1, and finish() says why; when it
  // stalled, status 0 and nothing more. When the game must end early, status 0: the prompt's line
  // ended and one line saying why ("Time is up: goodbye." or "The server is stopping: goodbye."),
  // if the console takes them at once; a player who reads nothing is not waited for.
  int endWithout(NoLine why);
  // The status of a run that ended with `status`, called once as the run ends: 1 with a message
  // on standard error when output failed on the way, else status.
  int finish(int status);

  // Whether the game must end early, and the descriptor that becomes readable when it must (-1:
  // never), for a wait of the game's own such as the open of a level.
  bool stopAsked() const { return stops_ != nullptr && stops_->stopped(); }
  int stopFd() const { return stops_ != nullptr ? stops_->fd() : -1; }

  // Writes "message\n" to standard error; a failure there changes nothing.
  void complain(std::string_view message) const;
  // Writes a diagnostic record to standard error behind the date and time (diag_log.hpp).
  void record(std::string_view text) const;

  // What the run played and how it ended, for a host's log: the dialogue says which game it
  // starts and how it ends; endWithout() and finish() say why the run ends early.
  GameRecord& gameRecord() { return game_record_; }

 private:
  void flush(struct iovec* parts, int count);
  void sayWhyItEnds();

  LineReader in_;
  OutputWriter out_;
  int err_;
  std::chrono::milliseconds idle_;
  const StopSource* stops_;
  std::string line_;
  std::string output_failure_;  // why a write failed; empty while output works
  bool output_stalled_ = false;
  bool output_stopped_ = false;
  GameRecord game_record_;
};

// Writes "message\n" to the descriptor fd, whatever comes of it: for the messages of a run that
// is ending.
void writeLine(int fd, std::string_view message);
