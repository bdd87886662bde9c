// Any bytes as standard input, handed to the line reader in pieces of any size: the lines must put
// the input back together, and trimming may only cut white space off their ends.
//
// Input: one byte choosing the reader's chunk size, one seeding the sizes of the pieces a read
// returns, one choosing whether input ends or fails after the last byte, then the input itself.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.hpp"
#include "line_input.hpp"

namespace {

struct Setup {
  std::size_t chunk;
  std::uint32_t pieceSeed;
  bool fails;
  std::string_view input;
};

Setup setupFrom(const std::uint8_t* data, std::size_t size) {
  // Small chunks reach the paths of lines longer than a chunk; the real size keeps them honest.
  const std::size_t chunk = data[0] >= 0xF0 ? LineReader::CHUNK : 1 + data[0] % 32;
  return {chunk,
          data[1] * 2654435761u + 1,
          (data[2] & 1) != 0,
          {reinterpret_cast<const char*>(data) + 3, size - 3}};
}

// Hands out input in pieces whose sizes follow a small generator, as pipes and terminals do.
LineReader::ReadFn pieces(const Setup& s, std::size_t& at) {
  return [&s, &at, state = s.pieceSeed](char* buffer, std::size_t size) mutable -> long {
    check(size == s.chunk, "reads ask for one chunk");
    if (at == s.input.size()) {
      if (!s.fails) return 0;
      errno = EIO;
      return -1;
    }
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    const std::size_t want = state % 8 == 0 ? size : 1 + state % 7;
    const std::size_t n = std::min({size, want, s.input.size() - at});
    std::memcpy(buffer, s.input.data() + at, n);
    at += n;
    return static_cast<long>(n);
  };
}

void checkTrim(std::string_view text) {
  const std::string_view kept = trimSpace(text);
  check(kept.data() >= text.data() && kept.data() + kept.size() <= text.data() + text.size(),
        "trimmed text lies inside the line");
  const std::string_view again = trimSpace(kept);
  check(again.data() == kept.data() && again.size() == kept.size(),
        "trimming twice changes nothing");
  const auto cutFront = static_cast<std::size_t>(kept.data() - text.data());
  check(trimSpace(text.substr(0, cutFront)).empty(), "only white space is cut at the front");
  check(trimSpace(text.substr(cutFront + kept.size())).empty(),
        "only white space is cut at the end");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const Setup s = setupFrom(data, size);
  std::size_t at = 0;
  LineReader reader(pieces(s, at), s.chunk);

  std::string line, joined;
  LineReader::Status status;
  bool unterminated = false;
  while ((status = reader.next(line)) == LineReader::Status::Line) {
    check(!unterminated, "only the last line lacks its line feed");
    check(!line.empty(), "a line holds at least one byte");
    const std::size_t feed = line.find('\n');
    check(feed == std::string::npos || feed + 1 == line.size(), "a line feed only ends a line");
    unterminated = feed == std::string::npos;
    checkTrim(line);
    joined += line;
  }
  check(reader.next(line) == status, "the end of input stays the end");
  check(s.input.starts_with(joined), "lines come in input order, none changed");
  if (s.fails) {
    check(status == LineReader::Status::Failed && reader.errorNumber() == EIO, "failure reported");
    check(!unterminated, "a line cut short by a failure is not handed out");
    check(s.input.substr(joined.size()).find('\n') == std::string_view::npos,
          "only an unfinished line is lost to a failure");
  } else {
    check(status == LineReader::Status::End, "input ends");
    check(joined.size() == s.input.size(), "every byte is handed out");
  }
  checkTrim(s.input);
  return 0;
}
