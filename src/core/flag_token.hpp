// Flag tokens, the fold that gathers collected flags, and the verdict on the final accumulator.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "maze.hpp"

// MD5 digest, in lowercase hexadecimal, of the accumulator that collecting every flag of the
// shipped flag level gives. Only an accumulator whose digest matches the expected one earns the
// real flag; this is the expected one unless the operator names another (--flag-digest-file).
inline constexpr std::string_view EXPECTED_FLAG_DIGEST = "7f67b6430e229581daef2d5682ae8bb2";

// "row,col,exit code" of cell (i, j): the text whose MD5 digest a collected flag contributes.
std::string flagToken(const Maze& m, std::int64_t i, std::int64_t j);

// XORs the MD5 digest of the flag token of (i, j) into acc.
void foldToken(Flag& acc, const Maze& m, std::int64_t i, std::int64_t j);

// The accumulator of every flag cell of m folded in: what collecting them all gives, in any
// order, since XOR does not mind the order.
Flag foldAllFlags(const Maze& m);

// True when the MD5 digest of the 16 bytes of acc, in lowercase hexadecimal, equals `expected`.
bool flagVerdict(const Flag& acc, std::string_view expected = EXPECTED_FLAG_DIGEST);

// Lowercase hexadecimal, two digits per byte, first byte first.
std::string toHex(std::span<const std::uint8_t> bytes);
