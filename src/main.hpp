// Starting a game: a random maze or a level file into d, then the game loop on d.
#pragma once

#include <cstdint>
#include <string>

#include "console.hpp"

// A new random size x size maze into d, seeded from the clock; its log record goes to stderr.
void generateLevel(std::int64_t size);

// generateLevel(size), then the game loop.
void play_random_game(Console& io, std::int64_t size);

// Reads the named level file into d and prints its counts. A file that cannot be opened or holds
// no playable level ends the process with status 2 and one line on standard error.
void load(Console& io, const std::string& filename);

// Plays one game on d and returns when a bomb or the last flag ends it.
void start(Console& io);
