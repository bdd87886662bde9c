#include "key_decoder.hpp"

#include <curses.h>

namespace {

constexpr char ESC = '\x1b';

// ECMA-48: a control sequence is CSI, parameter and intermediate bytes, and one final byte.
bool finalByte(char c) {
  return c >= 0x40 && c <= 0x7e;
}

}  // namespace

KeyDecoder::KeyDecoder() {
  const std::pair<char, int> arrows[] = {
      {'A', KEY_UP}, {'B', KEY_DOWN}, {'C', KEY_RIGHT}, {'D', KEY_LEFT}};
  for (const auto& [letter, key] : arrows) {
    learn(std::string{ESC, '[', letter}, key);
    learn(std::string{ESC, 'O', letter}, key);
  }
}

void KeyDecoder::learn(std::string_view sequence, int key) {
  if (sequence.size() < 2 || sequence[0] != ESC) return;
  for (const auto& [known, _] : known_)
    if (known == sequence) return;
  known_.emplace_back(sequence, key);
}

void KeyDecoder::feed(std::string_view bytes) {
  // What was taken goes first, so that the bytes held never grow beyond one read's.
  held_.erase(0, at_);
  at_ = 0;
  held_.append(bytes);
}

std::pair<std::size_t, int> KeyDecoder::sequence(std::string_view rest) const {
  bool longer = false;
  for (const auto& [known, key] : known_) {
    if (rest.starts_with(known)) return {known.size(), key};
    if (known.starts_with(rest)) longer = true;
  }
  if (longer || rest.size() < 2) return {0, 0};
  if (rest[1] == 'O') return {rest.size() < 3 ? 0 : 3, 0};
  if (rest[1] != '[') return {1, ESC};
  for (std::size_t k = 2; k < rest.size(); ++k)
    if (finalByte(rest[k])) return {k + 1, 0};
  return {0, 0};
}

KeyDecoder::Scan KeyDecoder::scan(bool complete) const {
  std::size_t at = at_;
  while (at < held_.size()) {
    const std::string_view rest = std::string_view(held_).substr(at);
    if (rest[0] != ESC) return {at + 1, static_cast<unsigned char>(rest[0])};
    const auto [length, key] = sequence(rest);
    // Cut short, once no more is coming: the escape key, and the bytes after it as they are.
    if (length == 0)
      return {complete ? at + 1 : at, complete ? std::optional<int>(ESC) : std::nullopt};
    at += length;
    if (key != 0) return {at, key};
  }
  return {at, std::nullopt};
}

std::optional<int> KeyDecoder::next(bool complete) {
  const Scan found = scan(complete);
  at_ = found.end;
  return found.key;
}

bool KeyDecoder::holdsKey() const {
  return scan(false).key.has_value();
}
