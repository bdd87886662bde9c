#include "byte_transpose.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr std::size_t TILE = 64;

// A whole tile line is copied with a constant length, which compiles to a few moves, not a call.
void putLine(std::uint8_t* to, const std::uint8_t* from, std::size_t length) {
  if (length == TILE)
    std::memcpy(to, from, TILE);
  else
    std::memcpy(to, from, length);
}

// Eight bytes as a word, the first lowest, and back: one move on a little-endian machine.
std::uint64_t loadEight(const std::uint8_t* at) {
  std::uint64_t word = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&word, at, 8);
  } else {
    for (int k = 0; k < 8; ++k) word |= std::uint64_t{at[k]} << (8 * k);
  }
  return word;
}

void storeEight(std::uint8_t* at, std::uint64_t word) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(at, &word, 8);
  } else {
    for (int k = 0; k < 8; ++k) at[k] = static_cast<std::uint8_t>(word >> (8 * k));
  }
}

// Swaps the pieces of SPAN bytes of a and b that lie off the diagonal of each 2 x 2 block of
// them (a the upper row): the high pieces of a with the low pieces of b, under `mask`.
template <int SPAN>
void swapPieces(std::uint64_t& a, std::uint64_t& b, std::uint64_t mask) {
  const std::uint64_t t = ((a >> (8 * SPAN)) ^ b) & mask;
  b ^= t;
  a ^= t << (8 * SPAN);
}

// Eight rows of eight bytes, each a word with its first byte lowest, turned into eight columns:
// blocks of one byte, then of two and of four, swap across the diagonal.
void transposeEight(std::uint64_t (&x)[8]) {
  constexpr std::uint64_t ONES = 0x00FF00FF00FF00FFull, TWOS = 0x0000FFFF0000FFFFull,
                          FOURS = 0x00000000FFFFFFFFull;
  swapPieces<1>(x[0], x[1], ONES), swapPieces<1>(x[2], x[3], ONES);
  swapPieces<1>(x[4], x[5], ONES), swapPieces<1>(x[6], x[7], ONES);
  swapPieces<2>(x[0], x[2], TWOS), swapPieces<2>(x[1], x[3], TWOS);
  swapPieces<2>(x[4], x[6], TWOS), swapPieces<2>(x[5], x[7], TWOS);
  swapPieces<4>(x[0], x[4], FOURS), swapPieces<4>(x[1], x[5], FOURS);
  swapPieces<4>(x[2], x[6], FOURS), swapPieces<4>(x[3], x[7], FOURS);
}

// One whole tile into block, its transpose, eight by eight bytes at a time in registers.
void transposeWholeTile(const std::uint8_t* from, std::size_t from_stride,
                        std::uint8_t (&block)[TILE][TILE]) {
  for (std::size_t i = 0; i < TILE; i += 8)
    for (std::size_t j = 0; j < TILE; j += 8) {
      std::uint64_t x[8];
      for (std::size_t r = 0; r < 8; ++r) x[r] = loadEight(from + (i + r) * from_stride + j);
      transposeEight(x);
      for (std::size_t c = 0; c < 8; ++c) storeEight(&block[j + c][i], x[c]);
    }
}

}  // namespace

void transposeBytes(const std::uint8_t* from, std::size_t from_stride, std::uint8_t* to,
                    std::size_t to_stride, std::size_t rows, std::size_t cols) {
  std::uint8_t block[TILE][TILE];
  for (std::size_t i0 = 0; i0 < rows; i0 += TILE) {
    const std::size_t height = std::min(TILE, rows - i0);
    for (std::size_t j0 = 0; j0 < cols; j0 += TILE) {
      const std::size_t width = std::min(TILE, cols - j0);
      const std::uint8_t* corner = from + i0 * from_stride + j0;
      if (height == TILE && width == TILE) {
        transposeWholeTile(corner, from_stride, block);
      } else {
        for (std::size_t i = 0; i < height; ++i)
          for (std::size_t j = 0; j < width; ++j) block[j][i] = corner[i * from_stride + j];
      }
      for (std::size_t j = 0; j < width; ++j)
        putLine(to + (j0 + j) * to_stride + i0, block[j], height);
    }
  }
}
