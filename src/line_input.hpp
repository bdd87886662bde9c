// Line input: one line per read, typed-ahead lines kept for later reads, and white-space trimming.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

class LineReader {
 public:
  // Fills a buffer with up to size bytes; returns how many, 0 at the end of input, or -1 with
  // errno set on failure.
  using ReadFn = std::function<long(char* buffer, std::size_t size)>;

  // Each read asks for up to chunk bytes; tests pick a small chunk to reach the long-line paths
  // with short input. One page by default: room for many typed lines, while each fill (which
  // zero-fills what it reserves) touches a single page; at start-up every fresh page is a fault.
  static constexpr std::size_t CHUNK = 4 * 1024;
  explicit LineReader(ReadFn read, std::size_t chunk = CHUNK)
      : read_(std::move(read)), chunk_(chunk) {}
  // Reads a file descriptor, retrying interrupted reads and waiting on a non-blocking one.
  static LineReader forFd(int fd);

  enum class Status { Line, End, Failed };

  // The next line: bytes up to and including the next line feed, or, when input ends first, the
  // bytes read until then. End only when input ended before any byte of a new line came.
  // Failed when a read fails (errorNumber() then tells why).
  Status next(std::string& line);
  int errorNumber() const { return error_; }

 private:
  bool fill();
  Status handOut(std::string& line, std::size_t length);

  ReadFn read_;
  std::size_t chunk_;
  std::string buffer_;
  std::size_t start_ = 0;    // first byte not yet handed out
  std::size_t scanned_ = 0;  // bytes from start_ already known to hold no line feed
  bool ended_ = false;
  int error_ = 0;
};

// text without leading and trailing white space: the ASCII blank, tab, line feed, vertical tab,
// form feed and carriage return, and every other Unicode White_Space character in UTF-8. Bytes
// that are not valid UTF-8 are never white space.
std::string_view trimSpace(std::string_view text);
