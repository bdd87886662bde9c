#include "game.hpp"

#include <utility>

#include "flag_token.hpp"

namespace {

bool closed(const Maze& m, Direction d, std::int64_t i, std::int64_t j) {
  switch (d) {
    case Direction::up:
      return m.closedTop(i, j);
    case Direction::down:
      return m.closedBottom(i, j);
    case Direction::left:
      return m.closedLeft(i, j);
    case Direction::right:
      return m.closedRight(i, j);
  }
  return true;
}

std::string_view refusalText(Direction d) {
  switch (d) {
    case Direction::up:
      return CANT_MOVE_UP;
    case Direction::down:
      return CANT_MOVE_DOWN;
    case Direction::left:
      return CANT_MOVE_LEFT;
    case Direction::right:
      return CANT_MOVE_RIGHT;
  }
  return {};
}

std::string flagMessage(const Flag& flag, bool real) {
  return std::string(real ? REAL_FLAG : FAKE_FLAG) + toHex(flag) + "}";
}

}  // namespace

std::string finalFlagMessage(const Flag& flag, std::string_view expected_digest) {
  return flagMessage(flag, flagVerdict(flag, expected_digest));
}

Game::Game(Maze maze, std::string_view expected_digest)
    : maze_(std::move(maze)), expected_digest_(expected_digest) {
  maze_.cell[maze_.position_i][maze_.position_j] = PLAYER;
}

MoveResult Game::move(std::string_view step) {
  if (const auto d = directionOfStep(step)) return move(*d);
  return stay();
}

MoveResult Game::stay() {
  if (over_) return {};
  ++steps_;
  // Left as SPACE and re-entered as SPACE, so the cell ends as the mark whatever it held.
  maze_.cell[maze_.position_i][maze_.position_j] = PLAYER;
  return {Outcome::Stayed, {}, {}};
}

MoveResult Game::move(Direction direction) {
  if (over_) return {};
  ++steps_;
  Maze& m = maze_;
  const std::int64_t i = m.position_i;
  const std::int64_t j = m.position_j;
  if (closed(m, direction, i, j)) return {Outcome::Refused, refusalText(direction), {}};

  const std::int64_t i2 = i + rowStep(direction);
  const std::int64_t j2 = j + colStep(direction);
  m.cell[i][j] = SPACE;
  m.position_i = i2;
  m.position_j = j2;
  std::uint8_t& arrived = m.cell[i2][j2];
  if (arrived == SPACE) {
    arrived = PLAYER;
    return {Outcome::Moved, {}, {}};
  }
  if (arrived == FLAG) {
    foldToken(m.flag, m, i2, j2);
    arrived = PLAYER;
    ++m.flags;
    if (m.flags != m.all_flags) return {Outcome::Flag, {}, std::string(FOUND_A_FLAG)};
    real_flag_ = flagVerdict(m.flag, expected_digest_);
    return end({Outcome::LastFlag, LAST_FLAG, flagMessage(m.flag, real_flag_)});
  }
  if (arrived == BOMB) {
    arrived = EXPLODED;
    return end({Outcome::Bomb, BOOM, std::string(FOUND_A_BOMB)});
  }
  // Any other code (a level may hold one) stays where it is, under no mark.
  return {Outcome::Moved, {}, {}};
}

MoveResult Game::end(MoveResult result) {
  over_ = true;
  ending_ = result.outcome;
  return result;
}
