#include "console.hpp"

#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <utility>

#include "diag_log.hpp"
#include "exit_status.hpp"
#include "player_texts.hpp"
#include "stop_source.hpp"

namespace {

// In place: a line may be as long as memory allows.
void trimInPlace(std::string& text) {
  const std::string_view kept = trimSpace(text);
  const auto front = static_cast<std::size_t>(kept.data() - text.data());
  text.erase(front + kept.size()).erase(0, front);
}

}  // namespace

Result<Written> Console::write(std::span<const std::string_view> pieces) {
  std::array<iovec, MAX_PIECES> parts;
  int count = 0;
  for (std::string_view piece : pieces) {
    if (piece.empty()) continue;
    if (count == static_cast<int>(parts.size())) {
      Result<Written> written = out_.writeAll(parts.data(), std::exchange(count, 0));
      if (!whole(written)) return written;
    }
    parts[count++] = {const_cast<char*>(piece.data()), piece.size()};
  }
  return out_.writeAll(parts.data(), count);
}

Reply Console::read() {
  Reply reply = in_.next();
  Line* line = reply.line();
  // A stop that came with this line, or while lines read before it were answered, wins over it:
  // a stop is seen between any two lines, however many are read ahead. A hang-up both ends the
  // input and signals, and may fail a read under way: the signal says why.
  if ((line != nullptr || reply.why() != NoLine::IdleTimeout) && stopAsked())
    reply = NoLine::Stopped;
  else if (line != nullptr)
    trimInPlace(line->text);
  return reply;
}

namespace {

Ending endingOf(NoLine why, int stop_signal) {
  switch (why) {
    case NoLine::InputEnded:
      return Ending::InputEnded;
    case NoLine::IdleTimeout:
      return Ending::Idle;
    case NoLine::ReadFailed:
      return Ending::InputFailed;
    case NoLine::Stopped:
      return stop_signal == runTimeSignal() ? Ending::TimeUp : Ending::Stopped;
  }
  return Ending::Unknown;
}

}  // namespace

int Console::endWithout(const Reply& reply) {
  record_.ended(endingOf(reply.why(), stops_ != nullptr ? stops_->stopSignal() : 0));
  switch (reply.why()) {
    case NoLine::InputEnded:
      return finish(write("\n"));
    case NoLine::IdleTimeout: {
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(idle_).count();
      return finish(write({"\n", idleGoodbye(seconds)}));
    }
    case NoLine::Stopped:
      sayWhyItEnds();
      return EXIT_DONE;
    case NoLine::ReadFailed:
      break;
  }
  // The message goes to standard error; the prompt's line on standard output ends first, so
  // that a console showing both has the message on a line of its own. Output that fails here
  // changes nothing, and neither does output that stalls: the run is ending for the read.
  iovec end{const_cast<char*>("\n"), 1};
  static_cast<void>(out_.writeAll(&end, 1));
  complain(systemFailure("read standard input", reply.failure().error).why);
  return EXIT_IO_FAILED;
}

int Console::endAfter(const Result<Written>& written) {
  if (!written || *written == Written::All) return finish(written);
  if (*written == Written::Stalled) {
    record_.ended(Ending::OutputStalled);
    return EXIT_DONE;
  }
  return endWithout(NoLine::Stopped);
}

int Console::finish(const Result<Written>& last) {
  if (last) return EXIT_DONE;
  record_.ended(Ending::OutputFailed);
  complain(systemFailure("write standard output", last.failure().error).why);
  return EXIT_IO_FAILED;
}

void Console::sayWhyItEnds() {
  const std::string_view line = endingLine(stops_ != nullptr ? stops_->stopSignal() : 0);
  // Only when the console takes it at once: one that says it has room takes a line this short
  // whole, and one that does not is a player who reads nothing, not to be waited for.
  pollfd room{out_.fd(), POLLOUT, 0};
  if (::poll(&room, 1, 0) != 1 || (room.revents & POLLOUT) == 0) return;
  std::array<iovec, 2> parts{
      {{const_cast<char*>("\n"), 1}, {const_cast<char*>(line.data()), line.size()}}};
  [[maybe_unused]] const ssize_t wrote = ::writev(out_.fd(), parts.data(), 2);
}

void Console::complain(std::string_view message) const {
  writeLine(err_, message);
}

void Console::record(std::string_view text) const {
  const std::string line = logLine(text);
  iovec part{const_cast<char*>(line.data()), line.size()};
  static_cast<void>(OutputWriter(err_).writeAll(&part, 1));
}

void writeLine(int fd, std::string_view message) {
  std::string line(message);
  line.push_back('\n');
  iovec part{line.data(), line.size()};
  static_cast<void>(OutputWriter(fd).writeAll(&part, 1));
}
