// Line input: one line per read, typed-ahead lines kept for later reads, and white-space trimming.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "fd_wait.hpp"
#include "reply.hpp"
#include "result.hpp"
#include "stop_source.hpp"

// What a player on the other end of a socket may cost. Zero means no limit, as for a local
// player.
struct LineLimits {
  // A line with more bytes than this before its line feed is handed out cut to this many bytes
  // and marked over-long; the rest of it is read and dropped as it comes, so it never takes
  // more memory than the limit and one chunk.
  std::size_t longest_line = 0;
  // Each line must be complete within this time of being asked for; otherwise next() says
  // IdleTimeout. Per line, not per read: a line trickled in a byte at a time cannot hold a
  // session open longer than one idle period.
  std::chrono::milliseconds idle{0};
  // What ends the game early (a signal, its run time): the wait for a line watches its descriptor
  // and ends at once, and next() says Stopped. None by default.
  const StopSource* stops = nullptr;
};

class LineReader {
 public:
  // Fills a buffer with up to size bytes; returns how many, 0 at the end of input, or -1 with
  // errno set on failure, as read(2) does: it stands for that call, and the reader turns its
  // failure into a value at once.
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

  // The next line: bytes up to and including the next line feed, or, when input ends first, the
  // bytes read until then; cut to the longest line when it is longer, without its line feed. Or
  // no line: InputEnded only when input ended before any byte of a new line came; IdleTimeout
  // when the idle limit passed first, what came of the line so far staying for the next call;
  // Stopped when the wait said the game must end; the read's failure, with its errno, from the
  // read that failed on.
  Reply next();

 private:
  bool fill();
  bool awaitInput();
  Reply handOut(std::size_t length);
  Reply handOutCut(std::size_t length);

  ReadFn read_;
  std::size_t chunk_;
  Limits limits_;
  WaitFn wait_;
  std::string buffer_;  // input in [0, filled_); room for the next read after it
  std::size_t filled_ = 0;
  std::size_t start_ = 0;    // first byte not yet handed out
  std::size_t scanned_ = 0;  // bytes from start_ already known to hold no line feed
  bool cut_ = false;         // the line at start_ is over-long: only its first bytes are kept
  bool ended_ = false;
  bool timed_out_ = false;
  bool stopped_ = false;
  std::chrono::nanoseconds left_{0};  // of the idle limit, for the line being read
  Result<Done> status_ = Done{};      // the failure of the read that ended the input, if one did
};

// text without leading and trailing white space: the ASCII blank, tab, line feed, vertical tab,
// form feed and carriage return, and every other Unicode White_Space character in UTF-8. Bytes
// that are not valid UTF-8 are never white space.
std::string_view trimSpace(std::string_view text);
