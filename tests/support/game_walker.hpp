// Plays a random game to its end through a running program, checking every screen on the way.
#pragma once

#include <string>

#include "child_process.hpp"
#include "screen_texts.hpp"

struct WalkEnd {
  std::string last;   // the game's last screen, or why the walk stopped early
  bool over = false;  // the game ended on a bomb or on its last flag
  int all = 0;        // the flags of the maze
  int found = 0;      // flags found before the last screen
};

// Answers the start question and the menu with `choice` (a random n x n maze), bumps into the top
// border once, then walks the maze's whole tree depth first as the drawings show it, until the game
// ends. Each screen must be exactly what the step leads to: the message, the player's mark moved
// in the first drawing, and the count line.
WalkEnd walkRandomGame(GameChannel& game, int choice, int n);
