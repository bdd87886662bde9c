// One game: the maze in play and the rules of a step. It never prints; front ends show outcomes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "direction.hpp"
#include "flag_token.hpp"
#include "maze.hpp"
#include "rule_texts.hpp"

enum class Outcome : std::uint8_t {
  Moved,     // onto an empty cell
  Stayed,    // the input names no direction: the player stays, and the cell is marked again
  Ignored,   // the game is already over; nothing changes
  Refused,   // a closed side; nothing changes
  Flag,      // a flag collected, more to come
  LastFlag,  // the last flag collected: the game is over
  Bomb,      // a bomb: the game is over
};

// What a step did, in the rule's words (texts.hpp).
struct MoveResult {
  Outcome outcome = Outcome::Ignored;
  // What a refusal, a bomb or the last flag is called (CANT_MOVE_*, BOOM, LAST_FLAG); empty for
  // the other outcomes. The rules call it the step's error value ("err"), though only a refusal
  // is one.
  std::string_view headline;
  // FOUND_A_FLAG, FOUND_A_BOMB, the final flag message, or empty.
  std::string message;

  bool endsGame() const { return outcome == Outcome::LastFlag || outcome == Outcome::Bomb; }
};

class Game {
 public:
  // Takes the maze and puts the player's mark on the player's cell: (0, 0) for every maze that
  // is made or loaded, whatever that cell held. The last flag earns the real flag when the
  // accumulator's digest is `expected_digest` (flagVerdict).
  explicit Game(Maze maze, std::string_view expected_digest = EXPECTED_FLAG_DIGEST);

  // One input line, trimmed: "w", "a", "s" or "d" steps; any other text stays.
  MoveResult move(std::string_view step);
  MoveResult move(Direction direction);
  // A step that names no direction still leaves and re-enters the player's cell: it becomes
  // SPACE and then the mark, so a level's odd cell code under the player gives way to "Y".
  MoveResult stay();

  const Maze& maze() const { return maze_; }
  bool over() const { return over_; }
  // What a host records of a game: the steps taken until it ended (every line or key handed to
  // move or stay, a refused one too), the outcome that ended it (Bomb or LastFlag; Ignored while
  // it goes on), and whether that last flag was the real one.
  std::int64_t steps() const { return steps_; }
  Outcome ending() const { return ending_; }
  bool wonRealFlag() const { return real_flag_; }

 private:
  MoveResult end(MoveResult result);

  Maze maze_;
  std::string expected_digest_;
  bool over_ = false;
  bool real_flag_ = false;
  Outcome ending_ = Outcome::Ignored;
  std::int64_t steps_ = 0;
};

// The message of the last flag: the real flag when the verdict on the accumulator under
// `expected_digest` is true, a fake one otherwise. The level toolkit shows it without playing the
// level.
std::string finalFlagMessage(const Flag& flag,
                             std::string_view expected_digest = EXPECTED_FLAG_DIGEST);
