// The player's texts around a game, each written once: the line dialogue prints them byte for
// byte, and key play shows them on its screens. The words of the rules themselves are the core's
// (rule_texts.hpp).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The start question.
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

// The rules and the menu of the four games (games.hpp says how each starts), with its prompt.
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

// The line that ends a game whose player sent nothing for the idle limit, in both front ends.
inline std::string idleGoodbye(std::int64_t seconds) {
  return "No input for " + std::to_string(seconds) + (seconds == 1 ? " second" : " seconds") +
         ": goodbye.\n";
}

// The game loop: the count line ("Current flags count: 1/2"), the prompt for a step, and the
// line that reports each step.
inline constexpr std::string_view COUNT_LINE = "Current flags count: ";
inline constexpr std::string_view STEP_PROMPT = "Enter where to go (w, a, s, d): ";
inline constexpr std::string_view WENT = "You went ";  // + the step, ". ", the message
inline constexpr std::string_view SORRY = "Sorry, ";   // + the refusal, ". ", the message
inline constexpr std::string_view GAME_OVER = "The Game is over: ";  // + headline, " ", message

// Key play's own words: how to play, and what ends the outcome screen.
inline constexpr std::string_view KEYS_HINT = "? shows the keys, q leaves";
inline constexpr std::string_view PRESS_A_KEY = "  (press a key)";

// The server's lines, which end a game early: its run time (--run-time), and a server that stops
// it.
inline constexpr std::string_view TIME_UP = "Time is up: goodbye.\n";
inline constexpr std::string_view SERVER_STOPPING = "The server is stopping: goodbye.\n";
