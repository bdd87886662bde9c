#include "flag_token.hpp"

#include <charconv>

#include "md5.hpp"

namespace {

// Room for three signed 64-bit numbers and two commas.
using TokenBuffer = char[64];

// Writes the token into text without allocating, since a move folds it on the path of a step.
std::string_view writeToken(TokenBuffer& text, const Maze& m, std::int64_t i, std::int64_t j) {
  char* const end = text + sizeof text;
  char* at = std::to_chars(text, end, i).ptr;
  *at++ = ',';
  at = std::to_chars(at, end, j).ptr;
  *at++ = ',';
  at = std::to_chars(at, end, m.calcExits(i, j)).ptr;
  return {text, static_cast<std::size_t>(at - text)};
}

}  // namespace

std::string flagToken(const Maze& m, std::int64_t i, std::int64_t j) {
  TokenBuffer text;
  return std::string(writeToken(text, m, i, j));
}

void foldToken(Flag& acc, const Maze& m, std::int64_t i, std::int64_t j) {
  TokenBuffer text;
  const std::string_view token = writeToken(text, m, i, j);
  const Digest digest = md5({reinterpret_cast<const std::uint8_t*>(token.data()), token.size()});
  for (std::size_t k = 0; k < acc.size(); ++k) acc[k] ^= digest[k];
}

Flag foldAllFlags(const Maze& m) {
  Flag acc{};
  for (std::int64_t i = 0; i < m.rows; ++i)
    for (std::int64_t j = 0; j < m.cols; ++j)
      if (m.cell[i][j] == FLAG) foldToken(acc, m, i, j);
  return acc;
}

bool flagVerdict(const Flag& acc, std::string_view expected) {
  return toHex(md5(acc)) == expected;
}

std::string toHex(std::span<const std::uint8_t> bytes) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string out(bytes.size() * 2, '\0');
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    out[2 * k] = DIGITS[bytes[k] >> 4];
    out[2 * k + 1] = DIGITS[bytes[k] & 0xF];
  }
  return out;
}
