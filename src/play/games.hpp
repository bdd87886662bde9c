// The catalogue of games: the four games of the menu, and how any game starts, a random maze of
// a side and a seed or a level file by name. Both front ends start their games here and never
// carve or load by themselves; what they show around a game is theirs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "game.hpp"
#include "result.hpp"

// A random maze: the whole maze is a function of its side and seed.
struct RandomStart {
  std::int64_t size = 0;
  std::int64_t seed = 0;
};

// A level file: `file` is opened as it is named; a shipped level (level1.lvl, level2.lvl) is
// looked for in the levels folders too (level_path.hpp).
struct LevelStart {
  std::string file;
  bool shipped = false;
};

using GameStart = std::variant<RandomStart, LevelStart>;

// What the operator sets for every game of a run: a folder that the menu's levels are looked for
// in before any other (--level-dir), and the digest that makes the last flag the real one
// (--flag-digest-file). The defaults are the game's own: the levels where they are shipped and
// the built-in digest.
struct Contest {
  std::string level_dir;  // none when empty
  std::string flag_digest{EXPECTED_FLAG_DIGEST};
};

// The contest of every game started from now on. main sets it once, before the first game: it is
// the run's, like the command line it comes from.
void setContest(Contest contest);

// The game of a menu answer "1" to "4", the random mazes seeded from the clock; none for any
// other answer.
std::optional<GameStart> menuGame(std::string_view answer);

// A game ready to play, and what its front end shows before it.
struct StartedGame {
  Game game;
  // A level's load line "rows cols flags", without a line end; empty for a random maze.
  std::string load_line;
  // A random maze's diagnostic record (placementRecord), for the front end to put behind the
  // date and time on standard error when it may; empty for a level.
  std::string record;
};

// A game on a maze made in memory, as the level toolkit plays an author's level: under the
// contest's digest, with the load line the maze's level file would give (level_file.hpp).
StartedGame gameOn(Maze m);

// Opens now the level files that a run starting with `first` may play: that level file, or,
// without a first game, the menu's two; a random maze opens none. The opening never waits, not
// even for a named pipe's writer. Starting one of them then reads what was opened here, and one
// that could not be opened fails when it is started, with the message it would have given then;
// the others are closed then, since a run plays one game. So a run can forbid itself to open
// files before it reads its player's first byte (sandbox.hpp), and its player sees the same.
void openLevelsAhead(const std::optional<GameStart>& first);

// Makes the game that start names. A level that cannot be read or played is one line naming the
// file and the reason ("open level1.lvl: No such file or directory"). stop_fd (-1: none), once
// readable, ends a wait for a level file that is slow to come (level_file.hpp).
Result<StartedGame> startGame(const GameStart& start, int stop_fd = -1);
