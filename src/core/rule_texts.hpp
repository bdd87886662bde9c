// The rule's own words: what a step's outcome carries, a refusal, a bomb and the last flag in its
// headline, a flag and a bomb in its message. Both front ends show them as the game gives them;
// what they print around them is theirs (player_texts.hpp).
#pragma once

#include <string_view>

inline constexpr std::string_view CANT_MOVE_UP = "can't move upper";
inline constexpr std::string_view CANT_MOVE_DOWN = "can't move down";
inline constexpr std::string_view CANT_MOVE_LEFT = "can't move left";
inline constexpr std::string_view CANT_MOVE_RIGHT = "can't move right";
inline constexpr std::string_view LAST_FLAG = "Flag! ";
inline constexpr std::string_view BOOM = "boom";
inline constexpr std::string_view FOUND_A_FLAG = "you found a flag";
inline constexpr std::string_view FOUND_A_BOMB = ". You have found a bomb";
// The last flag's message, before the flag in hexadecimal and a closing brace.
inline constexpr std::string_view REAL_FLAG =
    "You have successfully collected all the flags. Your flag is qarn{";
inline constexpr std::string_view FAKE_FLAG =
    "You have successfully collected all the flags. Your fake flag is fakeflag{";
