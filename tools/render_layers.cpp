#include "render_layers.hpp"

#include <charconv>

#include "direction.hpp"

namespace {

// Whether wall line y (0 to rows) is closed above column j.
bool closedAbove(const Maze& m, std::int64_t y, std::int64_t j) {
  if (y == 0) return true;
  if (y == m.rows) return m.closedBottom(y - 1, j);
  return m.closedTop(y, j);
}

// Whether column line x (0 to cols) is closed left of row i.
bool closedLeftOf(const Maze& m, std::int64_t i, std::int64_t x) {
  if (x == 0) return true;
  if (x == m.cols) return m.closedRight(i, x - 1);
  return m.closedLeft(i, x);
}

// Draws the runs of closed sides along one line of `length` sides as one element; `at(k)` is
// the point before side k and `closed(k)` whether side k is closed.
template <typename At, typename Closed>
void drawRuns(CellPath& path, std::int64_t length, At at, Closed closed) {
  for (std::int64_t k = 0; k < length;) {
    if (!closed(k)) {
      ++k;
      continue;
    }
    const std::int64_t first = k;
    while (k < length && closed(k)) ++k;
    const auto [x0, y0] = at(first);
    const auto [x1, y1] = at(k);
    path.moveTo(x0, y0);
    path.lineTo(x1, y1);
  }
  path.end();
}

struct Point {
  std::int64_t x, y;
};

}  // namespace

void drawWalls(const Maze& m, SvgWriter& out) {
  CellPath path(out);
  for (std::int64_t y = 0; y <= m.rows; ++y)
    drawRuns(
        path, m.cols,
        [y](std::int64_t j) {
          return Point{j, y};
        },
        [&m, y](std::int64_t j) { return closedAbove(m, y, j); });
  for (std::int64_t x = 0; x <= m.cols; ++x)
    drawRuns(
        path, m.rows,
        [x](std::int64_t i) {
          return Point{x, i};
        },
        [&m, x](std::int64_t i) { return closedLeftOf(m, i, x); });
}

unsigned kindsPresent(const Maze& m) {
  bool seen[256] = {};
  for (const RowView row : m.cell)
    for (const std::uint8_t code : row) seen[code] = true;
  unsigned kinds = 0;
  for (int code = 0; code < 256; ++code)
    if (const auto kind = kindOf(static_cast<std::uint8_t>(code)); seen[code] && kind)
      kinds |= 1u << static_cast<unsigned>(*kind);
  return kinds;
}

void drawKind(const Maze& m, CellKind kind, SvgWriter& out) {
  CellPath path(out, true);
  for (std::int64_t i = 0; i < m.rows; ++i)
    for (std::int64_t j = 0; j < m.cols; ++j)
      if (kindOf(m.cell[i][j]) == kind) path.moveTo(j, i);
}

std::vector<std::int64_t> drawWalk(const Maze& m, std::string_view walk, SvgWriter& out) {
  std::vector<std::int64_t> flags;
  std::vector<bool> collected(static_cast<std::size_t>(m.rows * m.cols));
  CellPath path(out);
  path.moveTo(0, 0);
  std::int64_t i = 0, j = 0;
  for (std::size_t k = 0; k < walk.size();) {
    const char letter = walk[k];
    const auto step = directionOfStep(walk.substr(k, 1));
    if (!step) break;
    // A straight run of steps, drawn as one command.
    for (; k < walk.size() && walk[k] == letter; ++k) {
      const std::int64_t next_i = i + rowStep(*step), next_j = j + colStep(*step);
      if (next_i < 0 || next_i >= m.rows || next_j < 0 || next_j >= m.cols) break;
      i = next_i, j = next_j;
      const auto cell = static_cast<std::size_t>(i * m.cols + j);
      if (m.cell[i][j] == FLAG && !collected[cell]) {
        collected[cell] = true;
        flags.push_back(static_cast<std::int64_t>(cell));
      }
    }
    path.lineTo(j, i);
    // A walk that would leave the grid is drawn up to its border.
    if (k < walk.size() && walk[k] == letter) break;
  }
  return flags;
}

void drawNumbers(const std::vector<std::int64_t>& cells, std::int64_t cols, SvgWriter& out) {
  CellPath path(out);
  std::int64_t number = 0;
  for (const std::int64_t cell : cells) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, ++number).ptr;
    const auto count = static_cast<std::int64_t>(end - digits);
    const std::int64_t x = DIGIT_UNITS * (cell % cols) + 14 - (count - 1) * DIGIT_ADVANCE;
    const std::int64_t y = DIGIT_UNITS * (cell / cols) + 11;
    for (std::int64_t k = 0; k < count; ++k) {
      const Glyph& glyph = digitGlyph(digits[k] - '0');
      path.drawAt(x + k * DIGIT_ADVANCE, y, glyph.commands, glyph.end_x, glyph.end_y);
    }
  }
}
