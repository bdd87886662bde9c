// One game: the maze in play and the rules of a step. It never prints; front ends show outcomes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "direction.hpp"
#include "maze.hpp"

enum class Outcome : std::uint8_t {
  Moved,     // onto an empty cell
  Stayed,    // the input names no direction: the player stays, and the cell is marked again
  Ignored,   // the game is already over; nothing changes
  Refused,   // a closed side; nothing changes
  Flag,      // a flag collected, more to come
  LastFlag,  // the last flag collected: the game is over
  Bomb,      // a bomb: the game is over
};

// The rule's texts, as the line dialogue prints them.
inline constexpr std::string_view CANT_MOVE_UP = "can't move upper";
inline constexpr std::string_view CANT_MOVE_DOWN = "can't move down";
inline constexpr std::string_view CANT_MOVE_LEFT = "can't move left";
inline constexpr std::string_view CANT_MOVE_RIGHT = "can't move right";
inline constexpr std::string_view LAST_FLAG = "Flag! ";
inline constexpr std::string_view BOOM = "boom";
inline constexpr std::string_view FOUND_A_FLAG = "you found a flag";
inline constexpr std::string_view FOUND_A_BOMB = ". You have found a bomb";

struct MoveResult {
  Outcome outcome = Outcome::Ignored;
  // The error value's text of a refusal, a bomb or the last flag (CANT_MOVE_*, BOOM, LAST_FLAG);
  // empty for the other outcomes.
  std::string_view err;
  // FOUND_A_FLAG, FOUND_A_BOMB, the final flag message, or empty.
  std::string msg;

  bool endsGame() const { return outcome == Outcome::LastFlag || outcome == Outcome::Bomb; }
};

class Game {
 public:
  // Takes the maze and puts the player's mark on the player's cell: (0, 0) for every maze that
  // is made or loaded, whatever that cell held.
  explicit Game(Maze maze);

  // One input line, trimmed: "w", "a", "s" or "d" steps; any other text stays.
  MoveResult move(std::string_view step);
  MoveResult move(Direction direction);
  // A step that names no direction still leaves and re-enters the player's cell: it becomes
  // SPACE and then the mark, so a level's odd cell code under the player gives way to "Y".
  MoveResult stay();

  const Maze& maze() const { return maze_; }
  bool over() const { return over_; }

 private:
  Maze maze_;
  bool over_ = false;
};

// The message of the last flag: the real flag when the verdict on the accumulator is true, a fake
// one otherwise. The level toolkit shows it without playing the level.
std::string finalFlagMessage(const Flag& flag);
