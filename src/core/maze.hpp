// The maze record: three byte planes reached through row views, the player, and the flag counters.
// How it is drawn is maze_drawing.hpp's; how it is loaded from level data, maze_loading.hpp's.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

// Cell codes. 0 marks a cell that carving has not reached yet.
inline constexpr std::uint8_t BOMB = 1;
inline constexpr std::uint8_t SPACE = 2;
inline constexpr std::uint8_t FLAG = 3;
inline constexpr std::uint8_t PLAYER = 'Y';
inline constexpr std::uint8_t EXPLODED = 'x';

// Wall bytes. Any other byte in a wall slot is an opening.
inline constexpr std::uint8_t HOR_WALL = '-';
inline constexpr std::uint8_t VER_WALL = '|';

// The 16-byte accumulator that collected flags are folded into.
using Flag = std::array<std::uint8_t, 16>;

using RowView = std::span<std::uint8_t>;

struct Maze {
  // Storage only: after construction every access goes through the row views.
  std::unique_ptr<std::uint8_t[]> cell_plane, hor_plane, ver_plane;
  // cell[i][j] is the code of (i, j); hor[i][j] the wall above it; ver[i][j] the wall on its left.
  std::vector<RowView> cell, hor, ver;
  std::int64_t rows = 0;
  std::int64_t cols = 0;
  std::int64_t position_i = 0;
  std::int64_t position_j = 0;
  Flag flag{};
  std::int64_t flags = 0;
  std::int64_t all_flags = 0;

  // The views point into this maze's own buffers, so a copy would alias them.
  Maze(const Maze&) = delete;
  Maze& operator=(const Maze&) = delete;
  Maze(Maze&&) = default;
  Maze& operator=(Maze&&) = default;

  // A maze of rows x cols cells whose planes hold unspecified bytes; walledMaze and LoadMaze fill
  // them.
  static Maze allocate(std::int64_t rows, std::int64_t cols);

  // Side tests of cell (i, j). The bottom of the last row and the right of the last column are
  // closed by position; the top and left borders are read from their stored bytes.
  bool closedTop(std::int64_t i, std::int64_t j) const { return hor[i][j] == HOR_WALL; }
  bool closedBottom(std::int64_t i, std::int64_t j) const {
    return i + 1 == rows || hor[i + 1][j] == HOR_WALL;
  }
  bool closedLeft(std::int64_t i, std::int64_t j) const { return ver[i][j] == VER_WALL; }
  bool closedRight(std::int64_t i, std::int64_t j) const {
    return j + 1 == cols || ver[i][j + 1] == VER_WALL;
  }
  // How many of the four sides of (i, j) are closed.
  int closedSides(std::int64_t i, std::int64_t j) const;

  // Exit code of (i, j), 0 to 10: 10 less 2 (top), 4 (bottom), 1 (left) and 3 (right) when closed.
  std::int64_t calcExits(std::int64_t i, std::int64_t j) const;

  // The drawing: walls, borders and the player's mark, never what a cell holds (maze_drawing.hpp
  // draws it, and in pieces too).
  std::string String() const;

 private:
  Maze() = default;
};

// A rows x cols maze with every cell uncarved (0) and every wall closed, the block that carving
// cuts passages into.
Maze walledMaze(std::int64_t rows, std::int64_t cols);
