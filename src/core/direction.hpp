// The four directions of the grid, shared by carving, the player's steps and the solver.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// Their numbers fix which maze a seed gives: a drawn order of the four lists them by number.
enum class Direction : std::uint8_t { up, down, right, left };

inline constexpr std::array<Direction, 4> DIRECTIONS = {Direction::up, Direction::down,
                                                        Direction::right, Direction::left};

constexpr std::int64_t rowStep(Direction d) {
  return d == Direction::up ? -1 : d == Direction::down ? 1 : 0;
}

constexpr std::int64_t colStep(Direction d) {
  return d == Direction::left ? -1 : d == Direction::right ? 1 : 0;
}

// The letter a player types for d: w up, s down, d right, a left.
constexpr char stepLetter(Direction d) {
  constexpr std::array<char, 4> LETTERS = {'w', 's', 'd', 'a'};
  return LETTERS[static_cast<std::size_t>(d)];
}

// The direction a trimmed input line names; none for every other text ("W", "dd", "").
constexpr std::optional<Direction> directionOfStep(std::string_view step) {
  if (step.size() != 1) return std::nullopt;
  for (const Direction d : DIRECTIONS)
    if (step[0] == stepLetter(d)) return d;
  return std::nullopt;
}
