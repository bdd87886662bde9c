// Key play: the full-screen front end, for a person at a terminal. Single key presses, the maze
// redrawn in place, a viewport that follows the player through a maze larger than the window.
#pragma once

#include <chrono>
#include <optional>

#include "game_record.hpp"
#include "games.hpp"
#include "stop_source.hpp"

// How key play ended.
struct KeyPlayEnd {
  int status = 0;  // the exit status (exit_status.hpp)
  // The signal the run must end by, as it would have without key play (Ctrl-C, SIGTERM, SIGHUP),
  // now that the terminal is restored; 0 when the run ends with `status`.
  int signal = 0;
};

// How key play is played, from the command line.
struct KeyPlaySettings {
  // With an idle limit above zero, no key for that long ends the game with the line dialogue's
  // idle line, and status 0.
  std::chrono::seconds idle{};
  bool ascii = false;   // the walls in + - | even where the terminal draws lines
  bool reveal = false;  // a level file named at start may be shown revealed after its game
  bool record = true;   // wins are kept in the record of bests
  // A hosted game keeps no record of bests, and its clock moves only with the keys: thousands of
  // waiting games must not wake every second.
  bool hosted = false;
  int demo_speed = 0;  // steps a second of self-play; 0: the player plays
  // The game enters its sandbox (sandbox.hpp) once it holds the terminal, before it reads a key;
  // status 1 if it cannot.
  bool sandboxed = false;
};

// Plays `first` (a level file or a random maze), or else the start question and the menu, on the
// terminal on standard input and output, and gives the terminal back as it was. Status 0 after a
// game or q, 2 for a level that cannot be played, 64 without a terminal or on one that cannot
// show key play, 1 when the terminal cannot be used. A stop from `stops` ends the game at once,
// also while a level loads: the run time says "Time is up: goodbye." (status 0), the other stops
// end with their signal. What was played and how it ended goes into `record`, for a host's log,
// also when the run ends by a throw.
KeyPlayEnd playKeys(const std::optional<GameStart>& first, const StopSource& stops,
                    GameRecord& record, const KeyPlaySettings& settings = {});

// Plays a game made in memory, as the level toolkit makes one: no record of bests, no game
// after it, and its maze shown revealed once it is over unless it holds the real flag.
KeyPlayEnd playKeysOn(StartedGame game, const StopSource& stops, GameRecord& record,
                      const KeyPlaySettings& settings = {});
