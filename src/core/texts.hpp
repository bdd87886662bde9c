// The texts of the line dialogue's screens, which key play shows too.
#pragma once

#include <string_view>

// Holds fixed screen texts as compile-time views, so using one copies nothing. Those that ask for
// input end in a space and no newline, which leaves the cursor on the prompt's line. In the
// drawing each doubled backslash prints as one character, so its lines look wider here than on
// screen.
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

// Adjacent literals join with nothing between them, so the rules are one long line up to the first
// \n.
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

inline constexpr std::string_view BYE = "Bye!\n\n";
inline constexpr std::string_view COUNT_LINE = "Current flags count: ";
inline constexpr std::string_view STEP_PROMPT = "Enter where to go (w, a, s, d): ";
