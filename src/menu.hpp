// The start banner, the game menu and the line input they share.
#pragma once

#include <string>
#include <string_view>

#include "console.hpp"

inline constexpr std::string_view START_BANNER =
    "\n"
    " ____________________________________________\n"
    "< Would you like to play a trapwalk game? >\n"
    " --------------------------------------------\n"
    "        \\   ^__^\n"
    "         \\  (oo)\\_______\n"
    "            (__)\\       )\\/\\\n"
    "                ||----w |\n"
    "                ||     ||\n"
    "> (y/N) ";

inline constexpr std::string_view GAME_MENU =
    "Rules: During the game you should find all the flags and ignore bombs. When you find all the "
    "flags, you will get secret flag for the task. Warning! All the flags are fake except one "
    "which you will get only after Game 4 (Flag level).\n"
    "Choose game:\n"
    "1) Random maze (simple)\n"
    "2) Random maze (hard)\n"
    "3) Demo level\n"
    "4) Flag level\n"
    "> ";

inline constexpr std::string_view INVALID_ANSWER = "Invalid answer\n";

// Shows the start banner until the answer is "y" or "N". "N" ends the process with status 0;
// "y" runs the game menu and returns when its game is over.
void screen_enter(Console& io);

// Shows the game menu until a valid choice comes, then plays that one game.
void screen_game_choose(Console& io);

// The next line of standard input, trimmed of white space.
std::string read_option(Console& io);
