// Key presses from the bytes a terminal sends. Key play reads the terminal itself, many bytes at a
// time, rather than through ncurses, which reads an escape sequence a byte at a time and must be
// asked whether it holds bytes read ahead before every wait: two system calls per key or more.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class KeyDecoder {
 public:
  // Knows the arrow keys in both of the forms that terminals send (ESC [ A and ESC O A).
  KeyDecoder();
  // Also decodes `sequence` as `key` (a KEY_* code): a terminal's own, from its description.
  void learn(std::string_view sequence, int key);

  // Holds bytes as they come from the terminal.
  void feed(std::string_view bytes);
  // The next key held: a character (0 to 255) or a KEY_* code; an escape sequence that names no
  // key known here is dropped whole. Nothing while the bytes held may still be the start of a
  // sequence, unless `complete` says no more are coming: then they are the keys they are.
  std::optional<int> next(bool complete);
  // Whether next(false) would give a key now.
  bool holdsKey() const;
  // Whether bytes are held that may be the start of an escape sequence.
  bool holdsPart() const { return at_ < held_.size(); }

 private:
  // How long the sequence at the start of `rest` is, and the key it names (0: none); a length of
  // 0 while it may go on.
  std::pair<std::size_t, int> sequence(std::string_view rest) const;
  // Where the next key held ends, and the key; the end of what may be taken when there is none.
  struct Scan {
    std::size_t end;
    std::optional<int> key;
  };
  Scan scan(bool complete) const;

  std::string held_;
  std::size_t at_ = 0;
  std::vector<std::pair<std::string, int>> known_;
};
