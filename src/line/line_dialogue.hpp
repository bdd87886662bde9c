// The line dialogue: the start banner, the game menu and the game loop, one line of input for
// every answer and step, exactly as a console player or a network peer sees them.
#pragma once

#include <cstdint>
#include <string>

#include "console.hpp"
#include "game.hpp"

// Shows the start banner until the answer is "y" or "N". "N" says goodbye and returns; "y" runs
// the game menu and returns when its game is over.
void screen_enter(Console& io);

// Shows the game menu until a valid choice comes, then plays that one game.
void screen_game_choose(Console& io);

// The next line of input, trimmed of white space; empty, which no screen accepts, when the line
// was longer than the longest line.
std::string read_option(Console& io);

// A new random size x size maze from seed, its diagnostic record on standard error, then the
// game loop.
void play_random_game(Console& io, std::int64_t size, std::int64_t seed);

// Reads the named level file, prints its load line "rows cols flags", and plays it. A file that
// cannot be read or holds no playable level ends the process with status 2 and one line on
// standard error.
void playLevelFile(Console& io, const std::string& filename);

// The game loop: plays game until a bomb or the last flag ends it.
void start(Console& io, Game& game);
