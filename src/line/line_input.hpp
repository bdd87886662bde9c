// Line input: one line per read, typed-ahead lines kept for later reads, and white-space trimming.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "fd_wait.hpp"
#include "stop_source.hpp"

// What a player on the other end of a socket may cost. Zero means no limit, as for a local
// player.
struct LineLimits {
  // A line with more bytes than this before its line feed is handed out cut to this many bytes
  // and marked over-long; the rest of it is read and dropped as it comes, so it never takes
  // more memory than the limit and one chunk.
  std::size_t longest_line = 0;
  // Each line must be complete within this time of being asked for; otherwise next() returns
  // TimedOut. Per line, not per read: a line trickled in a byte at a time cannot hold a
  // session open longer than one idle period.
  std::chrono::milliseconds idle{0};
  // What ends the game early (a signal, its run time): the wait for a line watches its descriptor
  // and ends at once, and next() returns Stopped. None by default.
  const StopSource* stops = nullptr;
};

class LineReader {
 public:
  // Fills a buffer with up to size bytes; returns how many, 0 at the end of input, or -1 with
  // errno set on failure.
  using ReadFn = std::function<long(char* buffer, std::size_t size)>;
  // Waits until input can be read (or has ended or failed), for at most left, and takes the
  // time it waited off left: Ready, or TimedOut when left ran out first, or Stopped when the game
  // must end. The reader gives each line the idle limit and carries what is left from one wait to
  // the next within the line.
  using WaitFn = std::function<Waited(std::chrono::nanoseconds& left)>;

  using Limits = LineLimits;

  // Each read asks for up to chunk bytes; tests pick a small chunk to reach the long-line paths
  // with short input. One page by default: room for many typed lines, while each fill (which
  // zero-fills what it reserves) touches a single page; at start-up every fresh page is a fault.
  static constexpr std::size_t CHUNK = 4 * 1024;
  explicit LineReader(ReadFn read, std::size_t chunk = CHUNK)
      : read_(std::move(read)), chunk_(chunk) {}
  // Reads a file descriptor, retrying interrupted reads and waiting on a non-blocking one.
  static LineReader forFd(int fd, Limits limits = {});

  // The idle limit and the stop need wait to tell when input is ready; without wait they are not
  // applied. With wait, a read that fails with EAGAIN sends the reader back to waiting.
  void setLimits(Limits limits, WaitFn wait = {});

  enum class Status { Line, End, Failed, TimedOut, Stopped };

  // The next line: bytes up to and including the next line feed, or, when input ends first, the
  // bytes read until then. End only when input ended before any byte of a new line came.
  // Failed when a read fails (errorNumber() then tells why). TimedOut when the idle limit
  // passed first; what came of the line so far stays for the next call. Stopped when the wait
  // said the game must end.
  Status next(std::string& line);
  int errorNumber() const { return error_; }
  // Whether the last line handed out was longer than the longest line and cut to it (without its
  // line feed).
  bool overLong() const { return over_long_; }

 private:
  bool fill();
  bool awaitInput();
  Status handOut(std::string& line, std::size_t length);
  Status handOutCut(std::string& line, std::size_t length);

  ReadFn read_;
  std::size_t chunk_;
  Limits limits_;
  WaitFn wait_;
  std::string buffer_;  // input in [0, filled_); room for the next read after it
  std::size_t filled_ = 0;
  std::size_t start_ = 0;    // first byte not yet handed out
  std::size_t scanned_ = 0;  // bytes from start_ already known to hold no line feed
  bool cut_ = false;         // the line at start_ is over-long: only its first bytes are kept
  bool over_long_ = false;
  bool ended_ = false;
  bool timed_out_ = false;
  bool stopped_ = false;
  std::chrono::nanoseconds left_{0};  // of the idle limit, for the line being read
  int error_ = 0;
};

// text without leading and trailing white space: the ASCII blank, tab, line feed, vertical tab,
// form feed and carriage return, and every other Unicode White_Space character in UTF-8. Bytes
// that are not valid UTF-8 are never white space.
std::string_view trimSpace(std::string_view text);
