// Any bytes from a terminal, as a player's web page may send them, in any pieces: the keys
// decoded must not depend on where the reads cut the bytes, each must be a character or an arrow
// key, and nothing may stay held once no more bytes are coming.
#include <curses.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz_check.hpp"
#include "key_decoder.hpp"

namespace {

// The keys of `bytes` read in pieces of the sizes `cuts` gives in turn (0: the rest at once).
std::vector<int> keysOf(std::string_view bytes, std::string_view cuts) {
  KeyDecoder keys;
  std::vector<int> out;
  for (std::size_t k = 0; !bytes.empty(); ++k) {
    const std::size_t size =
        cuts.empty() ? bytes.size() : static_cast<unsigned char>(cuts[k % cuts.size()]) % 8;
    const std::size_t piece = size == 0 ? bytes.size() : std::min(size, bytes.size());
    keys.feed(bytes.substr(0, piece));
    bytes.remove_prefix(piece);
    while (const std::optional<int> key = keys.next(false)) out.push_back(*key);
  }
  while (keys.holdsPart())
    if (const std::optional<int> key = keys.next(true)) out.push_back(*key);
  check(!keys.holdsPart() && !keys.next(true), "bytes held after the end");
  return out;
}

}  // namespace

// The first bytes, up to the first zero, are the sizes of the pieces; the rest is what the
// terminal sent.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const std::size_t zero = all.find('\0');
  const std::string_view cuts =
      zero == std::string_view::npos ? std::string_view() : all.substr(0, zero);
  const std::string_view bytes = zero == std::string_view::npos ? all : all.substr(zero + 1);
  const std::vector<int> whole = keysOf(bytes, {});
  check(keysOf(bytes, cuts) == whole, "the keys depend on where the reads cut the bytes");
  for (const int key : whole)
    check((key >= 0 && key < 256) || key == KEY_UP || key == KEY_DOWN || key == KEY_LEFT ||
              key == KEY_RIGHT,
          "a key that is neither a character nor an arrow");
  return 0;
}
