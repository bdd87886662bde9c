// Any bytes as standard input, handed to the line reader in pieces of any size: the lines must put
// the input back together, and trimming may only cut white space off their ends.
//
// Input: one byte choosing the reader's chunk size, one seeding the sizes of the pieces a read
// returns, one choosing whether input ends or fails after the last byte (its lowest bit) and the
// longest line (the rest: 0 for none), then the input itself.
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
  std::size_t longest;
  std::string_view input;
};

Setup setupFrom(const std::uint8_t* data, std::size_t size) {
  // Small chunks reach the paths of lines longer than a chunk; the real size keeps them honest.
  const std::size_t chunk = data[0] >= 0xF0 ? LineReader::CHUNK : 1 + data[0] % 32;
  return {chunk,
          data[1] * 2654435761u + 1,
          (data[2] & 1) != 0,
          static_cast<std::size_t>(data[2] >> 1),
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
  reader.setLimits({.longest_line = s.longest});

  std::size_t taken = 0;  // input bytes accounted for by the lines so far
  Reply reply = reader.next();
  bool unterminated = false;
  for (; reply.line() != nullptr; reply = reader.next()) {
    const std::string& line = reply.line()->text;
    check(!unterminated, "only the last line lacks its line feed");
    check(!line.empty(), "a line holds at least one byte");
    const std::size_t feed = line.find('\n');
    check(feed == std::string::npos || feed + 1 == line.size(), "a line feed only ends a line");
    check(s.input.substr(taken).starts_with(line), "lines come in input order, none changed");
    const std::size_t end = s.input.find('\n', taken);
    const std::size_t content = (end == std::string_view::npos ? s.input.size() : end) - taken;
    if (reply.line()->cut) {
      check(s.longest != 0 && line.size() == s.longest && content > s.longest,
            "only a line longer than the limit is cut, and to the limit");
      taken = end == std::string_view::npos ? s.input.size() : end + 1;
      unterminated = end == std::string_view::npos;
    } else {
      check(s.longest == 0 || content <= s.longest, "a line longer than the limit is cut");
      taken += line.size();
      unterminated = feed == std::string::npos;
    }
    checkTrim(line);
  }
  const Reply again = reader.next();
  check(again.line() == nullptr && again.why() == reply.why(), "the end of input stays the end");
  if (s.fails) {
    check(reply.why() == NoLine::ReadFailed && reply.failure().error == EIO, "failure reported");
    check(!unterminated, "a line cut short by a failure is not handed out");
    check(s.input.substr(taken).find('\n') == std::string_view::npos,
          "only an unfinished line is lost to a failure");
  } else {
    check(reply.why() == NoLine::InputEnded, "input ends");
    check(taken == s.input.size(), "every byte is handed out");
  }
  checkTrim(s.input);
  return 0;
}
