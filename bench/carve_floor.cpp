#include "carve_floor.hpp"

#include <memory>

namespace {

__extension__ typedef unsigned __int128 Wide;

// Uniform below n by multiplying and keeping the high half; the low half tells the rare draws
// to reject.
std::uint64_t below(std::mt19937_64& engine, std::uint64_t n) {
  const std::uint64_t threshold = (0 - n) % n;
  for (;;) {
    const Wide product = static_cast<Wide>(engine()) * n;
    if (static_cast<std::uint64_t>(product) >= threshold)
      return static_cast<std::uint64_t>(product >> 64);
  }
}

}  // namespace

void carveFloor(Maze& m, std::mt19937_64& engine, std::int64_t row, std::int64_t col) {
  const std::int64_t rows = m.rows, cols = m.cols;
  std::uint8_t* const cells = m.cell[0].data();
  std::uint8_t* const hor = m.hor[0].data();
  std::uint8_t* const ver = m.ver[0].data();
  // A walk can go as deep as there are cells; only the part it reaches is ever touched. Each
  // entry is a cell's row and column, 16 bits each.
  const auto stack =
      std::make_unique_for_overwrite<std::uint32_t[]>(static_cast<std::size_t>(rows * cols));
  std::int64_t depth = 0;
  stack[depth++] = static_cast<std::uint32_t>(row << 16 | col);
  cells[row * cols + col] = SPACE;
  while (depth > 0) {
    const std::int64_t r = stack[depth - 1] >> 16, c = stack[depth - 1] & 0xFFFF;
    const std::int64_t k = r * cols + c;
    // The uncarved neighbours, and the wall byte that leads to each.
    std::uint32_t next[4];
    std::uint8_t* wall[4];
    int found = 0;
    if (r > 0 && cells[k - cols] == 0)
      next[found] = static_cast<std::uint32_t>((r - 1) << 16 | c), wall[found++] = &hor[k];
    if (r + 1 < rows && cells[k + cols] == 0)
      next[found] = static_cast<std::uint32_t>((r + 1) << 16 | c), wall[found++] = &hor[k + cols];
    if (c + 1 < cols && cells[k + 1] == 0)
      next[found] = static_cast<std::uint32_t>(r << 16 | (c + 1)), wall[found++] = &ver[k + 1];
    if (c > 0 && cells[k - 1] == 0)
      next[found] = static_cast<std::uint32_t>(r << 16 | (c - 1)), wall[found++] = &ver[k];
    if (found == 0) {
      --depth;
      continue;
    }
    const std::uint64_t pick = below(engine, static_cast<std::uint64_t>(found));
    *wall[pick] = 0;
    const std::uint32_t to = next[pick];
    cells[(to >> 16) * cols + (to & 0xFFFF)] = SPACE;
    stack[depth++] = to;
  }
}
