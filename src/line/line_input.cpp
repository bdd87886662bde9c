#include "line_input.hpp"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include "fd_wait.hpp"

namespace {

long readFd(int fd, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(fd, buffer, size);
    if (got >= 0) return got;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    pollfd wait{fd, POLLIN, 0};
    ::poll(&wait, 1, -1);
  }
}

// One read, retried only when interrupted: a non-blocking descriptor's EAGAIN goes back to the
// reader, which waits again within what is left of the line's time.
long readFdOnce(int fd, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(fd, buffer, size);
    if (got >= 0 || errno != EINTR) return got;
  }
}

// UTF-8 encodings of the Unicode White_Space characters beyond ASCII.
constexpr std::array<std::string_view, 18> WIDE_SPACES = {
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
};
constexpr std::string_view IDEOGRAPHIC_SPACE = "\xE3\x80\x80";

bool asciiSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Length of the white-space character text starts (or, with atEnd, ends) with; 0 if none.
// Every wide encoding is a lead byte and its continuation bytes, so a match at either end is a
// whole, valid character.
std::size_t spaceLength(std::string_view text, bool atEnd) {
  if (text.empty()) return 0;
  const char edge = atEnd ? text.back() : text.front();
  if (asciiSpace(edge)) return 1;
  // Every wide encoding starts and ends with a byte above ASCII: an ordinary line's edge rules
  // them all out without reading the table, which a served game would otherwise bring in from
  // memory on every step.
  if (static_cast<unsigned char>(edge) < 0x80) return 0;
  auto matches = [&](std::string_view s) {
    return atEnd ? text.ends_with(s) : text.starts_with(s);
  };
  for (std::string_view s : WIDE_SPACES)
    if (matches(s)) return s.size();
  return matches(IDEOGRAPHIC_SPACE) ? IDEOGRAPHIC_SPACE.size() : 0;
}

}  // namespace

LineReader LineReader::forFd(int fd, Limits limits) {
  if (limits.idle.count() == 0 && limits.stops == nullptr) {
    LineReader reader([fd](char* buffer, std::size_t size) { return readFd(fd, buffer, size); });
    reader.setLimits(limits);
    return reader;
  }
  LineReader reader([fd](char* buffer, std::size_t size) { return readFdOnce(fd, buffer, size); });
  const int stop = limits.stops != nullptr ? limits.stops->fd() : -1;
  reader.setLimits(limits, [fd, stop](std::chrono::nanoseconds& left) {
    return waitReady(fd, POLLIN, left, stop);
  });
  return reader;
}

void LineReader::setLimits(Limits limits, WaitFn wait) {
  limits_ = limits;
  wait_ = std::move(wait);
}

Reply LineReader::next() {
  left_ = limits_.idle.count() > 0 ? std::chrono::nanoseconds(limits_.idle)
                                   : std::chrono::nanoseconds::max();
  const std::size_t longest = limits_.longest_line;
  for (;;) {
    const char* begin = buffer_.data() + start_;
    const std::size_t pending = filled_ - start_;
    if (const void* lf = std::memchr(begin + scanned_, '\n', pending - scanned_)) {
      const auto length = static_cast<std::size_t>(static_cast<const char*>(lf) - begin + 1);
      if (cut_ || (longest != 0 && length - 1 > longest)) return handOutCut(length);
      return handOut(length);
    }
    scanned_ = pending;
    if (longest != 0 && pending > longest) {
      // Over-long already: keep its first bytes and drop the rest as it comes.
      filled_ = start_ + longest;
      scanned_ = longest;
      cut_ = true;
    }
    if (!ended_ && fill()) continue;
    if (std::exchange(stopped_, false)) return NoLine::Stopped;
    if (std::exchange(timed_out_, false)) return NoLine::IdleTimeout;
    if (!status_) return status_.failure();
    if (filled_ == start_) return NoLine::InputEnded;
    const std::size_t rest = filled_ - start_;
    return cut_ ? handOutCut(rest) : handOut(rest);
  }
}

Reply LineReader::handOut(std::size_t length) {
  scanned_ = 0;
  if (start_ == 0 && length > chunk_) {
    // A line longer than a chunk leaves with the buffer itself, so it is never held twice; only
    // the bytes after it, less than a chunk, are copied.
    std::string rest(buffer_, length, filled_ - length);
    buffer_.resize(length);
    Line line{std::move(buffer_)};
    buffer_ = std::move(rest);
    filled_ = buffer_.size();
    return line;
  }
  Line line{buffer_.substr(start_, length)};
  start_ += length;
  return line;
}

// Hands out the first longest_line bytes of the line at start_, which (with what was dropped of
// it) ends length bytes later.
Reply LineReader::handOutCut(std::size_t length) {
  Line line{buffer_.substr(start_, limits_.longest_line), true};
  start_ += length;
  scanned_ = 0;
  cut_ = false;
  return line;
}

// Appends the next chunk of input; false once input has ended or failed, or the line's time has
// run out, or the game must end.
bool LineReader::fill() {
  // Drop what was handed out, so the buffer never holds more than one line and one chunk.
  if (start_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + start_, filled_ - start_);
    filled_ -= start_;
    start_ = 0;
  }
  // Grown only when the room after the input is short of a chunk: resizing zero-fills, and a
  // chunk zero-filled per read was most of a served step's instructions and cache lines.
  if (buffer_.size() < filled_ + chunk_) buffer_.resize(filled_ + chunk_);
  long got;
  do {
    if (const Waited waited = wait_ ? wait_(left_) : Waited::Ready; waited != Waited::Ready) {
      (waited == Waited::Stopped ? stopped_ : timed_out_) = true;
      return false;
    }
    got = read_(buffer_.data() + filled_, chunk_);
  } while (got < 0 && wait_ && (errno == EAGAIN || errno == EWOULDBLOCK));
  if (got > 0) filled_ += static_cast<std::size_t>(got);
  if (got > 0) return true;
  ended_ = true;
  if (got < 0) status_ = systemFailure("read", errno != 0 ? errno : EIO);
  return false;
}

std::string_view trimSpace(std::string_view text) {
  while (const std::size_t n = spaceLength(text, false)) text.remove_prefix(n);
  while (const std::size_t n = spaceLength(text, true)) text.remove_suffix(n);
  return text;
}
