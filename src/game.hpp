// The rules of a step: walls refuse, the mark moves, flags are collected, bombs go off.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "maze.hpp"

// Texts of the error values a move can return. The game loop tells the outcomes apart by them.
inline constexpr std::string_view CANT_MOVE_UP = "can't move upper";
inline constexpr std::string_view CANT_MOVE_DOWN = "can't move down";
inline constexpr std::string_view CANT_MOVE_LEFT = "can't move left";
inline constexpr std::string_view CANT_MOVE_RIGHT = "can't move right";
inline constexpr std::string_view LAST_FLAG = "Flag! ";
inline constexpr std::string_view BOOM = "boom";

// An error value (or none) and a message, which may be empty. A refused step, a bomb and the last
// flag all come back as errors; only a refusal leaves the maze as it was.
struct MoveResult {
  std::optional<std::string_view> err;
  std::string msg;
};

// The message of the last flag: the real flag when the verdict on the accumulator is true, a fake
// one otherwise. The level toolkit shows it without playing the level.
std::string finalFlagMessage(const Flag& flag);
