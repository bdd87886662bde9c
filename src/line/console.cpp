#include "console.hpp"

#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include "diag_log.hpp"
#include "exit_status.hpp"
#include "stop_source.hpp"
#include "texts.hpp"

void Console::write(std::span<const std::string_view> pieces) {
  std::array<iovec, MAX_PIECES> parts;
  int count = 0;
  for (std::string_view piece : pieces) {
    if (piece.empty()) continue;
    if (count == static_cast<int>(parts.size())) flush(parts.data(), std::exchange(count, 0));
    parts[count++] = {const_cast<char*>(piece.data()), piece.size()};
  }
  flush(parts.data(), count);
}

void Console::flush(iovec* parts, int count) {
  if (!output_failure_.empty() || output_stalled_ || output_stopped_) return;
  switch (out_.writeAll(parts, count)) {
    case OutputWriter::Status::Written:
      return;
    case OutputWriter::Status::Stalled:
      output_stalled_ = true;
      return;
    case OutputWriter::Status::Stopped:
      output_stopped_ = true;
      return;
    case OutputWriter::Status::Failed:
      output_failure_ = std::string("write standard output: ") + std::strerror(errno);
      return;
  }
}

Reply Console::readTrimmed() {
  if (!output_failure_.empty()) return NoLine::OutputFailed;
  if (output_stalled_) return NoLine::OutputStalled;
  if (output_stopped_) return NoLine::Stopped;
  switch (in_.next(line_)) {
    case LineReader::Status::Line: {
      // A stop that came with this line, or while lines read before it were answered, wins over
      // it: a stop is seen between any two lines, however many are read ahead.
      if (stopAsked()) return NoLine::Stopped;
      // Trimmed in place and handed over: a line may be as long as memory allows.
      const std::string_view kept = trimSpace(line_);
      const auto front = static_cast<std::size_t>(kept.data() - line_.data());
      line_.erase(front + kept.size()).erase(0, front);
      return std::move(line_);
    }
    case LineReader::Status::End:
      // A hang-up both ends the input and signals; the signal says why.
      return stopAsked() ? NoLine::Stopped : NoLine::InputEnded;
    case LineReader::Status::TimedOut:
      return NoLine::IdleTimeout;
    case LineReader::Status::Stopped:
      return NoLine::Stopped;
    case LineReader::Status::Failed:
      break;
  }
  return stopAsked() ? NoLine::Stopped : NoLine::ReadFailed;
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
    case NoLine::OutputFailed:
      return Ending::OutputFailed;
    case NoLine::OutputStalled:
      return Ending::OutputStalled;
    case NoLine::Stopped:
      return stop_signal == runTimeSignal() ? Ending::TimeUp : Ending::Stopped;
  }
  return Ending::Unknown;
}

}  // namespace

int Console::endWithout(NoLine why) {
  game_record_.ended(endingOf(why, stops_ != nullptr ? stops_->stopSignal() : 0));
  switch (why) {
    case NoLine::InputEnded:
      write("\n");
      return EXIT_DONE;
    case NoLine::IdleTimeout: {
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(idle_).count();
      write({"\n", idleGoodbye(seconds)});
      return EXIT_DONE;
    }
    case NoLine::ReadFailed:
      break;
    case NoLine::OutputFailed:
      return EXIT_IO_FAILED;
    case NoLine::OutputStalled:
      return EXIT_DONE;
    case NoLine::Stopped:
      sayWhyItEnds();
      return EXIT_DONE;
  }
  const std::string why_not =
      std::string("read standard input: ") + std::strerror(in_.errorNumber());
  // The message goes to standard error; the prompt's line on standard output ends first, so
  // that a console showing both has the message on a line of its own. Output that fails here
  // changes nothing, and neither does output that stalls: the run is ending for the read.
  iovec end{const_cast<char*>("\n"), 1};
  out_.writeAll(&end, 1);
  complain(why_not);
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

int Console::finish(int status) {
  if (output_failure_.empty()) return status;
  game_record_.ended(Ending::OutputFailed);
  complain(output_failure_);
  return EXIT_IO_FAILED;
}

void Console::complain(std::string_view message) const {
  writeLine(err_, message);
}

void Console::record(std::string_view text) const {
  const std::string line = logLine(text);
  iovec part{const_cast<char*>(line.data()), line.size()};
  OutputWriter(err_).writeAll(&part, 1);
}

void writeLine(int fd, std::string_view message) {
  std::string line(message);
  line.push_back('\n');
  iovec part{line.data(), line.size()};
  OutputWriter(fd).writeAll(&part, 1);
}
