#include "byte_transpose.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Whole tiles of 64 x 64 go eight by eight bytes through registers, the rest byte by byte: blocks
// of every kind of edge, inside larger strides, against the transpose by its definition.
TEST(ByteTransposeTest, EveryByteLandsAcrossTheDiagonal) {
  struct Case {
    std::size_t rows, cols, from_stride, to_stride;
  };
  const Case cases[] = {{1, 1, 1, 1},      {3, 3, 3, 3},         {64, 64, 64, 64},
                        {64, 64, 100, 70}, {128, 192, 192, 128}, {130, 70, 75, 131},
                        {1, 200, 200, 1},  {200, 1, 1, 200},     {65, 129, 129, 65}};
  std::mt19937 bytes(7);
  for (const auto& [rows, cols, from_stride, to_stride] : cases) {
    std::vector<std::uint8_t> from(rows * from_stride);
    for (std::uint8_t& b : from) b = static_cast<std::uint8_t>(bytes());
    // What lies between the lines of the result must stay as it was.
    std::vector<std::uint8_t> to(cols * to_stride, 0xA5), expected = to;
    for (std::size_t i = 0; i < rows; ++i)
      for (std::size_t j = 0; j < cols; ++j)
        expected[j * to_stride + i] = from[i * from_stride + j];
    transposeBytes(from.data(), from_stride, to.data(), to_stride, rows, cols);
    EXPECT_EQ(to, expected) << rows << " x " << cols;
  }
}

}  // namespace
