/*
 * Applies one step to the maze and words its outcome. The walls are tested first, and a refusal
 * returns before anything changes. Otherwise the old cell is emptied, the position moves, and the
 * code found in the new cell decides between a plain step, a flag and a bomb.
 */
#include "game.hpp"

#include "flag_token.hpp"

namespace {

std::optional<std::string_view> refusal(const Maze& m, std::string_view step, std::int64_t i,
                                        std::int64_t j) {
  if (step == "w" && m.closedTop(i, j)) return CANT_MOVE_UP;
  if (step == "s" && m.closedBottom(i, j)) return CANT_MOVE_DOWN;
  if (step == "a" && m.closedLeft(i, j)) return CANT_MOVE_LEFT;
  if (step == "d" && m.closedRight(i, j)) return CANT_MOVE_RIGHT;
  return std::nullopt;
}

}  // namespace

std::string finalFlagMessage(const Flag& flag) {
  const std::string hex = toHex(flag);
  if (flagVerdict(flag))
    return "You have successfully collected all the flags. Your flag is qarn{" + hex + "}";
  return "You have successfully collected all the flags. Your fake flag is fakeflag{" + hex + "}";
}

MoveResult Maze::move(std::string_view step) {
  const std::int64_t i = position_i;
  const std::int64_t j = position_j;
  if (const auto refused = refusal(*this, step, i, j)) return {refused, {}};

  // A step that is none of the four letters leaves these at i and j: the cell is emptied, marked
  // again, and the result is empty.
  std::int64_t i2 = i;
  std::int64_t j2 = j;
  if (step == "w") i2 = i - 1;
  if (step == "s") i2 = i + 1;
  if (step == "a") j2 = j - 1;
  if (step == "d") j2 = j + 1;

  cell[i][j] = SPACE;
  position_i = i2;
  position_j = j2;
  std::uint8_t& arrived = cell[i2][j2];
  if (arrived == SPACE) arrived = PLAYER;

  if (arrived == FLAG) {
    // Folded in while the cell still reads FLAG and the count still leaves this flag out.
    foldToken(flag, *this, i2, j2);
    arrived = PLAYER;
    ++flags;
    // With all_flags at 2, the first flag returns only a message, the second LAST_FLAG.
    if (flags != all_flags) return {std::nullopt, "you found a flag"};
    return {LAST_FLAG, finalFlagMessage(flag)};
  }
  if (arrived == BOMB) {
    // The position is already on the bomb, but the cell no longer holds PLAYER, so the text
    // drawing shows no mark.
    arrived = EXPLODED;
    return {BOOM, ". You have found a bomb"};
  }
  return {};
}
