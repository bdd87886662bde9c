#include "walk_taken.hpp"

#include <algorithm>
#include <new>

WalkTaken::WalkTaken(std::int64_t rows, std::int64_t cols)
    : rows_(rows),
      cols_(cols),
      // calloc: a large maze's marks are zero pages until the walk reaches them.
      marks_(static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(rows * cols), 1))) {
  if (!marks_) throw std::bad_alloc();
  mark(0, 0, WALKED);
}

void WalkTaken::step(Direction d, const MoveResult& result, const Maze& m) {
  if (result.outcome == Outcome::Refused || result.outcome == Outcome::Ignored ||
      result.outcome == Outcome::Stayed)
    return;
  steps_ += stepLetter(d);
  mark(m.position_i, m.position_j, WALKED);
  if (result.outcome == Outcome::Flag || result.outcome == Outcome::LastFlag)
    mark(m.position_i, m.position_j, FLAG_TAKEN);
}

void WalkTaken::markWinningWalk(std::string_view letters) {
  std::int64_t i = 0, j = 0;
  mark(i, j, WINNING);
  for (const char letter : letters) {
    const std::optional<Direction> d = directionOfStep(std::string_view(&letter, 1));
    if (!d) continue;
    i = std::clamp<std::int64_t>(i + rowStep(*d), 0, rows_ - 1);
    j = std::clamp<std::int64_t>(j + colStep(*d), 0, cols_ - 1);
    mark(i, j, WINNING);
  }
}

Maze mazeBeforeTheWalk(const Maze& now, const WalkTaken& walk) {
  Maze m = Maze::allocate(now.rows, now.cols);
  for (std::int64_t r = 0; r < now.rows; ++r) {
    std::copy(now.hor[r].begin(), now.hor[r].end(), m.hor[r].begin());
    std::copy(now.ver[r].begin(), now.ver[r].end(), m.ver[r].begin());
    std::copy(now.cell[r].begin(), now.cell[r].end(), m.cell[r].begin());
    for (std::int64_t c = 0; c < now.cols; ++c) {
      std::uint8_t& code = m.cell[r][c];
      if (walk.flagCollected(r, c))
        code = FLAG;
      else if (code == EXPLODED)
        code = BOMB;
      else if (code == PLAYER)
        code = SPACE;
    }
  }
  m.all_flags = now.all_flags;
  return m;
}
