// Level files built in memory for tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "maze.hpp"

using Bytes = std::vector<std::uint8_t>;

// A 32-byte header with the given counts, followed by rest.
Bytes levelFile(std::uint32_t rows, std::uint32_t cols, std::uint32_t flags, const Bytes& rest);

// An n x n corridor level: every cell SPACE, row 0 open left to right, every column open
// downwards, with the outer border closed.
Maze corridorLevel(std::int64_t n);

// One zlib stream that yields `data` and then `zeros` zero bytes, built in milliseconds whatever
// `zeros` is, by repeating one compressed block; its checksum is left wrong.
Bytes streamWithZeros(const Bytes& data, std::uint64_t zeros);

// The three planes of m as one text (its level data), so that two levels compare with one
// EXPECT_EQ that shows where they differ.
std::string planes(const Maze& m);

// Writes bytes to path.
void writeFile(const std::string& path, const Bytes& bytes);

// A level from its text form; throws the parser's message when the text is malformed.
Maze levelFromText(const std::string& text);

// A test with a fresh folder of its own under /tmp, removed afterwards.
class ScratchDirTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string dir_;
};
