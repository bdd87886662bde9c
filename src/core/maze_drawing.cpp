#include "maze_drawing.hpp"

#include <array>
#include <bit>
#include <cassert>
#include <cstring>
#include <memory>
#include <string>

#include "huge_pages.hpp"

std::size_t drawingSize(const Maze& m) {
  return drawingLineCount(m) * drawingLineSize(m);
}

namespace {

// A four-character piece as one word, so that a cell costs one store. Pieces differ from their
// open form by a per-byte difference, added when the wall is there: no branch depends on the
// walls, which in a random maze no predictor could guess.
constexpr std::uint32_t word(const char (&piece)[5]) {
  return std::bit_cast<std::uint32_t>(std::array{piece[0], piece[1], piece[2], piece[3]});
}
constexpr std::uint32_t TOP_OPEN = word("+   ");
constexpr std::uint32_t TOP_CLOSED = word("+---");
constexpr std::uint32_t SIDE_OPEN = word("    ");
constexpr std::uint32_t SIDE_CLOSED = word("|   ");
constexpr std::uint32_t MARK = word("  Y ") - word("    ");

char* put(char* at, std::uint32_t piece) {
  std::memcpy(at, &piece, 4);
  return at + 4;
}

char* put2(char* at, const char* piece) {
  std::memcpy(at, piece, 2);
  return at + 2;
}

// The top border is drawn closed whatever row 0 of hor holds.
char* closedWallLine(char* at, std::size_t cols) {
  for (std::size_t c = 0; c < cols; ++c) at = put(at, TOP_CLOSED);
  return put2(at, "+\n");
}

char* wallLine(char* at, RowView walls) {
  for (const std::uint8_t wall : walls)
    at = put(at, TOP_OPEN + std::uint32_t{wall == HOR_WALL} * (TOP_CLOSED - TOP_OPEN));
  return put2(at, "+\n");
}

// The left border is drawn closed whatever column 0 of ver holds.
char* cellLine(char* at, RowView sides, RowView codes) {
  for (std::size_t c = 0; c < sides.size(); ++c) {
    const bool closed = c == 0 || sides[c] == VER_WALL;
    at = put(at, SIDE_OPEN + std::uint32_t{closed} * (SIDE_CLOSED - SIDE_OPEN) +
                     std::uint32_t{codes[c] == PLAYER} * MARK);
  }
  return put2(at, "|\n");
}

}  // namespace

char* drawLine(const Maze& m, std::size_t line, char* at) {
  const std::size_t r = line / 2;
  if (line % 2 == 1) return cellLine(at, m.ver[r], m.cell[r]);
  if (r == 0 || r == m.hor.size()) return closedWallLine(at, m.hor[0].size());
  return wallLine(at, m.hor[r]);
}

void drawInto(const Maze& m, std::span<char> out) {
  assert(out.size() == drawingSize(m));
  char* at = out.data();
  for (std::size_t line = 0; line < 2 * m.hor.size() + 1; ++line) at = drawLine(m, line, at);
  assert(at == out.data() + out.size());
}

std::string Maze::String() const {
  // Each line is drawn into a scratch line and appended, so the text is written once, without
  // the zero fill that resizing it first would cost.
  const auto line = std::make_unique_for_overwrite<char[]>(drawingLineSize(*this));
  std::string out;
  out.reserve(drawingSize(*this));
  preferHugePages(out.data(), drawingSize(*this));
  for (std::size_t k = 0; k < 2 * hor.size() + 1; ++k)
    out.append(line.get(), static_cast<std::size_t>(drawLine(*this, k, line.get()) - line.get()));
  return out;
}
