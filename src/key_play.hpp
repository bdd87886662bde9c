// Key play: the full-screen front end, single keys on a terminal.
#pragma once

#include "cli.hpp"

// Plays with the terminal on standard input and output: the start question and the menu, a level
// file or a random maze, as options say. Returns the exit status.
int playKeys(const Options& options);
