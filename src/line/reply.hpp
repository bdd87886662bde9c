// One reply from the player: a line with its cut mark, or no line and why.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "result.hpp"

// A line as the player sent it, and whether it was longer than the longest line and cut to it
// (without its line feed): a cut line is never a valid answer or step, whatever its first bytes
// say.
struct Line {
  std::string text;
  bool cut = false;
};

// Why no line came.
enum class NoLine : std::uint8_t {
  InputEnded,   // input ended before a new line began
  IdleTimeout,  // no line came within the idle limit
  Stopped,      // the run time passed or the server is stopping (the stop source says which)
  ReadFailed,   // reading failed: the reply's failure says why
};

class Reply {
 public:
  Reply(Line line) : value_(std::move(line)) {}
  Reply(NoLine why) : value_(why) {}
  // A read that failed, with the system's errno. Out of line: the rare way.
  [[gnu::cold, gnu::noinline]] Reply(Failure failure)
      : value_(NoLine::ReadFailed), read_(std::move(failure)) {}

  // The line; null when none came.
  Line* line() { return std::get_if<Line>(&value_); }
  const Line* line() const { return std::get_if<Line>(&value_); }
  // Why no line came, when none did.
  NoLine why() const {
    const NoLine* why = std::get_if<NoLine>(&value_);
    return why != nullptr ? *why : NoLine::ReadFailed;
  }
  // For ReadFailed, what failed; else an empty failure.
  const Failure& failure() const { return read_.failure(); }

 private:
  std::variant<Line, NoLine> value_;
  Result<Done> read_ = Done{};
};
