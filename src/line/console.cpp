#include "console.hpp"

#include <limits.h>
#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// Writes every byte of parts[0 .. count), resuming after short writes. False on failure.
bool writeAll(int fd, iovec* parts, int count) {
  while (count > 0) {
    const ssize_t wrote = ::writev(fd, parts, count < IOV_MAX ? count : IOV_MAX);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
      pollfd wait{fd, POLLOUT, 0};
      ::poll(&wait, 1, -1);
      continue;
    }
    auto left = static_cast<std::size_t>(wrote);
    while (count > 0 && left >= parts->iov_len) {
      left -= parts->iov_len;
      ++parts;
      --count;
    }
    if (count > 0) {
      parts->iov_base = static_cast<char*>(parts->iov_base) + left;
      parts->iov_len -= left;
    }
  }
  return true;
}

}  // namespace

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
  if (!writeAll(out_, parts, count))
    fail(std::string("write standard output: ") + std::strerror(errno), 1);
}

std::string Console::readTrimmed() {
  switch (in_.next(line_)) {
    case LineReader::Status::Line: {
      // Trimmed in place and handed over: a line may be as long as memory allows.
      const std::string_view kept = trimSpace(line_);
      const auto front = static_cast<std::size_t>(kept.data() - line_.data());
      line_.erase(front + kept.size()).erase(0, front);
      return std::move(line_);
    }
    case LineReader::Status::End:
      write("\n");
      std::exit(0);
    case LineReader::Status::TimedOut: {
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(idle_).count();
      write({"\nNo input for ", std::to_string(seconds), seconds == 1 ? " second" : " seconds",
             ": goodbye.\n"});
      std::exit(0);
    }
    case LineReader::Status::Failed:
      break;
  }
  const std::string why = std::string("read standard input: ") + std::strerror(in_.errorNumber());
  // The message goes to standard error; the prompt's line on standard output ends first, so
  // that a console showing both has the message on a line of its own. Output that fails here
  // changes nothing: the run is ending for the read.
  iovec end{const_cast<char*>("\n"), 1};
  writeAll(out_, &end, 1);
  fail(why, 1);
}

void Console::fail(std::string_view message, int status) {
  std::string line(message);
  line.push_back('\n');
  iovec part{line.data(), line.size()};
  writeAll(STDERR_FILENO, &part, 1);
  std::exit(status);
}
