// The player's console: trimmed lines in, whole screens out, and the ways a run ends early.
#pragma once

#include <unistd.h>

#include <chrono>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "game_record.hpp"
#include "line_input.hpp"
#include "output_writer.hpp"
#include "reply.hpp"
#include "result.hpp"

class Console {
 public:
  // limits: what a player on the other end of a socket may cost (none by default). record: where
  // the run's record goes (gameRecord()); the console's own when none is given.
  Console(int in, int out, LineLimits limits = {}, GameRecord* record = nullptr)
      : Console(LineReader::forFd(in, limits), out, STDERR_FILENO, limits.idle, limits.stops,
                record) {}
  // Reads lines from `in` and writes the screens to out and the messages to err: tests play a
  // whole dialogue in process through a reader of their own. stops: as in LineLimits.
  Console(LineReader in, int out, int err, std::chrono::milliseconds idle = {},
          const StopSource* stops = nullptr, GameRecord* record = nullptr)
      : in_(std::move(in)),
        out_(out, idle, stops),
        err_(err),
        idle_(idle),
        stops_(stops),
        record_(record != nullptr ? *record : own_record_) {}
  // The record may be the console's own.
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Writes the pieces in order with as few system calls as the kernel allows, so that a screen
  // ending in a prompt is on the console before the program waits, and says how far they went:
  // every byte; or, under the idle limit, a console that took no byte for that long; or a stop
  // that came while the console was slow to take them; or the failure of the write, when the
  // console has gone away. Anything short of every byte ends the run at once (endAfter), rather
  // than drawing into the void.
  // A screen is a handful of texts, gathered without allocating; more than MAX_PIECES still
  // work, in more than one call.
  static constexpr std::size_t MAX_PIECES = 16;
  Result<Written> write(std::span<const std::string_view> pieces);
  Result<Written> write(std::initializer_list<std::string_view> pieces) {
    return write(std::span(pieces.begin(), pieces.size()));
  }
  Result<Written> write(std::string_view text) { return write({text}); }

  // The next input line with its white space trimmed, and whether it was cut to the longest line;
  // or no line and why. A stop that has come wins over every line, however many have been read
  // already.
  Reply read();

  // Ends the run for the reason no line came, and returns its exit status. When input has ended,
  // the prompt's line is ended (status 0); so it is when the idle limit passes, with one line
  // saying so. When reading failed, the prompt's line is ended too, then a message goes to
  // standard error (status 1). When the game must end early, status 0: the prompt's line ended
  // and one line saying why ("Time is up: goodbye." or "The server is stopping: goodbye."), if
  // the console takes them at once; a player who reads nothing is not waited for.
  int endWithout(const Reply& reply);
  // Ends the run after a write that did not write every byte, and returns its exit status: when
  // the write failed, status 1 and why on standard error; when the console took no byte for the
  // idle limit, status 0, as for an idle player, but without a word more (there is no room for
  // one); when a stop came, status 0 and the line saying why, as endWithout says it.
  int endAfter(const Result<Written>& written);
  // The exit status of a run whose last write came to `last`: 1, with why on standard error, when
  // it failed; else 0. Once the run has said its last, a console that takes no more, or a stop,
  // changes nothing.
  int finish(const Result<Written>& last);

  // Whether the game must end early, and the descriptor that becomes readable when it must (-1:
  // never), for a wait of the game's own such as the open of a level.
  bool stopAsked() const { return stops_ != nullptr && stops_->stopped(); }
  int stopFd() const { return stops_ != nullptr ? stops_->fd() : -1; }

  // Writes "message\n" to standard error; a failure there changes nothing.
  void complain(std::string_view message) const;
  // Writes a diagnostic record to standard error behind the date and time (diag_log.hpp).
  void record(std::string_view text) const;

  // What the run played and how it ended, for a host's log: the dialogue says which game it
  // starts and how it ends; endWithout(), endAfter() and finish() say why the run ends early.
  GameRecord& gameRecord() { return record_; }

 private:
  void sayWhyItEnds();

  LineReader in_;
  OutputWriter out_;
  int err_;
  std::chrono::milliseconds idle_;
  const StopSource* stops_;
  GameRecord own_record_;
  GameRecord& record_;
};

// Writes "message\n" to the descriptor fd, whatever comes of it: for the messages of a run that
// is ending.
void writeLine(int fd, std::string_view message);
