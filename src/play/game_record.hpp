// The record a hosted game writes as it ends (--log-games): one bounded line on standard error
// saying who played which game and how it ended, so that an operator can count, for one, the
// players who won the real flag.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "client_address.hpp"
#include "game.hpp"
#include "games.hpp"

// How a run ended, as its record names it (ending_names.hpp holds the words, in this order).
enum class Ending : std::uint8_t {
  Unknown,        // nothing said how (a run cut short by a crash says nothing at all)
  Bomb,           // the game ended on a bomb
  FakeFlag,       // the last flag, and a fake flag
  RealFlag,       // the last flag, and the real flag
  InputEnded,     // the player left: input ended, or the terminal hung up
  InputFailed,    // reading the player's input failed
  Idle,           // no input for the idle limit
  TimeUp,         // the run time passed
  Stopped,        // the server stopped the game (SIGTERM, SIGHUP)
  OutputStalled,  // the player took no output for the idle limit
  OutputFailed,   // the player's console could no longer be written
  RefusedLevel,   // the level chosen cannot be read or played
  Declined,       // "N" to the start question
  Left,           // key play's q
  OutOfMemory,    // the memory limit ended the game
  NoProofOfWork,  // a wrong answer to the proof of work before the banner
};

// "real-flag", "input-ended", ...: one word, for a log that is searched.
std::string_view endingName(Ending ending);

class GameRecord {
 public:
  // The game `start` names is the one being played: the menu's levels as "menu:3" and "menu:4",
  // a random maze as "random:SIDE", a level file by its name as "file:NAME" (its last part,
  // without the folders, at most 32 bytes, a byte that is neither a letter, a digit, '.', '_',
  // '-' nor '+' written '?').
  void started(const GameStart& start);
  // How the run ended. A game that ended by itself (a bomb, the last flag; see tally) keeps that
  // ending, whatever ends the run after it.
  void ended(Ending how);
  // The steps of `game`, and its ending if it has ended by itself.
  void tally(const Game& game);

  Ending ending() const { return ending_; }

  // The record as a line's text, without the date and the line end:
  // "game ended: client=ADDRESS port=PORT game=GAME outcome=ENDING steps=N seconds=S.SSS",
  // `lasted` being the time since the run began. With the date in front and the line end it is
  // at most MAX_LINE bytes.
  static constexpr std::size_t MAX_LINE = 200;
  std::string text(const ClientAddress& client, std::chrono::nanoseconds lasted) const;

 private:
  bool gameEnded() const;

  std::string game_ = "none";
  Ending ending_ = Ending::Unknown;
  std::int64_t steps_ = 0;
};

// The record of one run for a host that asked for one (--log-games): who plays, read once at the
// start while the connection is as the engine handed it over, and since when.
class RunLog {
 public:
  // Off: writes nothing and asks nothing. On: the player's address from standard input and the
  // environment (clientAddress).
  explicit RunLog(bool on);
  // The record's line on standard error, behind the date and time (diag_log.hpp).
  void write(const GameRecord& record) const;

 private:
  bool on_;
  std::chrono::steady_clock::time_point began_;
  ClientAddress client_;
};
