// A proof of work asked before the game, in the scheme of kCTF, the contest platform's hosting:
// players answer it with the solvers they already have. The challenge is a difficulty d and a
// random number x below 2^128; the answer is a number y whose d rounds of "flip the lowest bit,
// then square modulo the prime 2^1279 - 1" end at x or at its negative. Finding y takes d modular
// square roots (each an exponentiation of about 1279 squarings); checking it takes d squarings.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "result.hpp"

class ProofOfWork {
 public:
  // x as 16 bytes, most significant first.
  using Number = std::array<std::uint8_t, 16>;

  ProofOfWork(std::uint32_t difficulty, const Number& x) : difficulty_(difficulty), x_(x) {}
  // A challenge of the given difficulty with x from the kernel's random source (getrandom), so
  // that no player can have solved it before connecting. Fails only when the kernel gives none.
  static Result<ProofOfWork> draw(std::uint32_t difficulty);

  // The challenge as players' solvers read it: "s.", then d and x each in base64, big-endian in
  // the fewest whole groups of three bytes that leave the top bit of the first byte clear
  // ("s.AAU5.AACV7mM375HM8wElUbxsknqD" for d = 1337).
  std::string challenge() const;

  // Whether the answer line (trimmed) is "s." and the base64 of a number y that solves the
  // challenge. Anything else is no solution: another prefix, a second dot, a character outside
  // base64, wrong padding, or more than MOST_SOLUTION_BYTES of text. Costs d squarings at most.
  bool solvedBy(std::string_view answer) const;
  // Far more than any solver writes (y below 2^1279 takes 216 characters): a longer answer is
  // refused unread, so that checking it stays cheap whatever a client sends.
  static constexpr std::size_t MOST_SOLUTION_BYTES = 1024;

 private:
  std::uint32_t difficulty_;
  Number x_;
};
