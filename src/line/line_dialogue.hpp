// The line dialogue: the start banner, the game menu and the game loop, one line of input for
// every answer and step, exactly as a console player or a network peer sees them. Each screen
// returns the run's exit status; only main ends the process.
#pragma once

#include <optional>
#include <string>

#include "console.hpp"
#include "game.hpp"
#include "games.hpp"

// Plays `first` at once when it is given; else asks whether to play, then offers the menu.
int playLineDialogue(Console& io, const std::optional<GameStart>& first);

// Shows the start banner until the answer is "y" or "N" ("screen_enter" in the rules). "N" says
// goodbye; "y" runs the game menu until its game is over.
int askToPlay(Console& io);

// Shows the game menu until a valid choice comes, then plays that one game
// ("screen_game_choose").
int chooseGame(Console& io);

// The next line of input, trimmed of white space ("read_option"), or why none came; empty, which
// no screen accepts, when the line was longer than the longest line.
Reply readAnswer(Console& io);

// Starts the game from the catalogue and plays it: a random maze's diagnostic record goes to
// standard error first, a level's load line "rows cols flags" to standard output. A level that
// cannot be read or played is one line on standard error and status 2. A stop while the level
// loads ends the game as a stop at a prompt does.
int playGame(Console& io, const GameStart& start);

// Plays a game already started, as playGame does once its game has started: its record, its
// load line, then the game loop.
int playStarted(Console& io, StartedGame& started);

// The game loop ("start" in the rules): plays game until a bomb or the last flag ends it.
int runGameLoop(Console& io, Game& game);
