// Key play: the full-screen front end, for a person at a terminal. Single key presses, the maze
// redrawn in place, a viewport that follows the player through a maze larger than the window.
#pragma once

#include <chrono>
#include <optional>

#include "games.hpp"

// Plays `first` (a level file or a random maze), or else the start question and the menu, on the
// terminal on standard input and output, and gives the terminal back as it was. Returns the exit
// status (exit_status.hpp): 0 after a game or q, 2 for a level that cannot be played, 64 without
// a terminal, 1 when the terminal cannot be used. Ctrl-C, SIGTERM and SIGHUP restore the terminal
// and then end the process by that signal; the run time restores it and says "Time is up:
// goodbye." (status 0). With an idle limit above zero, no key for that long ends the game with
// the line dialogue's idle line, and status 0.
int playKeys(const std::optional<GameStart>& first, std::chrono::seconds idle = {});
