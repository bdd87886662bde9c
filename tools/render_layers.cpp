#include "render_layers.hpp"

#include <charconv>
#include <optional>
#include <vector>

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

namespace {

// Follows a walk's letters on m from (0, 0) as they come, a piece at a time, calling run(i, j) at
// the end of each straight run of steps and flag(i, j) on stepping onto a flag cell for the
// first time. A letter that is no step ends the walk; so does a step that would leave the grid,
// once the run has been taken up to the border.
template <typename Run, typename Flag>
class WalkFollower {
 public:
  WalkFollower(const Maze& m, Run run, Flag flag)
      : m_(m), run_(run), flag_(flag), collected_(static_cast<std::size_t>(m.rows * m.cols)) {}

  void take(std::string_view letters) {
    for (const char letter : letters) {
      if (ended_) return;
      if (static_cast<unsigned char>(letter) != letter_) {
        if (step_) run_(i_, j_);
        letter_ = static_cast<unsigned char>(letter);
        step_ = directionOfStep(std::string_view(&letter, 1));
        if (!step_) return end();
      }
      const std::int64_t i = i_ + rowStep(*step_), j = j_ + colStep(*step_);
      if (i < 0 || i >= m_.rows || j < 0 || j >= m_.cols) {
        run_(i_, j_);
        return end();
      }
      i_ = i, j_ = j;
      const auto cell = static_cast<std::size_t>(i * m_.cols + j);
      if (m_.cell[i][j] == FLAG && !collected_[cell]) {
        collected_[cell] = true;
        flag_(i, j);
      }
    }
  }

  void finish() {
    if (!ended_ && step_) run_(i_, j_);
    end();
  }

 private:
  void end() { ended_ = true; }

  const Maze& m_;
  Run run_;
  Flag flag_;
  std::vector<bool> collected_;
  std::int64_t i_ = 0, j_ = 0;
  int letter_ = -1;  // no letter yet
  std::optional<Direction> step_;
  bool ended_ = false;
};

template <typename Run, typename Flag>
void followWalk(const Maze& m, const WalkPlayer& walk, Run run, Flag flag) {
  WalkFollower<Run, Flag> follower(m, run, flag);
  walk([&follower](std::string_view letters) { follower.take(letters); });
  follower.finish();
}

}  // namespace

void drawWalk(const Maze& m, const WalkPlayer& walk, SvgWriter& out) {
  CellPath path(out);
  path.moveTo(0, 0);
  followWalk(
      m, walk, [&path](std::int64_t i, std::int64_t j) { path.lineTo(j, i); },
      [](std::int64_t, std::int64_t) {});
}

void drawNumbers(const Maze& m, const WalkPlayer& walk, SvgWriter& out) {
  CellPath path(out);
  std::int64_t number = 0;
  followWalk(
      m, walk, [](std::int64_t, std::int64_t) {},
      [&](std::int64_t i, std::int64_t j) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, ++number).ptr;
        const auto count = static_cast<std::int64_t>(end - digits);
        const std::int64_t x = DIGIT_UNITS * j + 14 - (count - 1) * DIGIT_ADVANCE;
        const std::int64_t y = DIGIT_UNITS * i + 11;
        for (std::int64_t k = 0; k < count; ++k) {
          const Glyph& glyph = digitGlyph(digits[k] - '0');
          path.drawAt(x + k * DIGIT_ADVANCE, y, glyph.commands, glyph.end_x, glyph.end_y);
        }
      });
}
