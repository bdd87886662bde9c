// The maze record: three byte planes reached through row views, the player, and the flag counters.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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

  // The drawing: walls, borders and the player's mark, never what a cell holds.
  std::string String() const;
  // Same text, written into out, which holds exactly drawingSize() bytes: a caller that draws
  // again and again sizes one buffer once and never pays for clearing it.
  void drawInto(std::span<char> out) const;
  std::size_t drawingSize() const;

  // The drawing a piece at a time, for a caller that must not hold all of a large one: it has
  // lineCount() lines of lineSize() bytes each, line end included.
  std::size_t lineCount() const { return static_cast<std::size_t>(2 * rows + 1); }
  std::size_t lineSize() const { return static_cast<std::size_t>(4 * cols + 2); }
  // Writes line `line` of the drawing (wall lines even, cell lines odd) at `at`; returns its end.
  char* drawLine(std::size_t line, char* at) const;

 private:
  Maze() = default;
};

// A rows x cols maze with every cell uncarved (0) and every wall closed, the block that carving
// cuts passages into.
Maze walledMaze(std::int64_t rows, std::int64_t cols);

// A maze filled from level data: three planes (hor, cell, ver) of rows x cols bytes each, every
// plane stored column by column. Requires rows == cols and at least 3 * rows * cols bytes.
Maze LoadMaze(std::int64_t rows, std::int64_t cols, std::span<const std::uint8_t> levelData,
              std::int64_t allFlags);

// Fills a buffer with the next bytes of level data; returns how many, fewer only where the data
// ends.
using LevelDataReader = std::function<std::size_t(std::span<std::uint8_t> buffer)>;

struct StreamedMaze {
  // The maze, once all 3 * n * n bytes of level data have come; none when the data ended early.
  std::optional<Maze> maze;
  // How many bytes of level data came, at most 3 * n * n.
  std::size_t bytes;
};

// LoadMaze for an n x n level whose data arrives in pieces, as an inflating stream yields it.
// Only one window of 64 columns is held besides the maze: loading needs no copy of the whole
// level data, and each window is put in place while it is still in the cache. The maze is made
// once the first window has come, so data that ends before costs only what it is.
StreamedMaze LoadMazeStreamed(std::int64_t n, const LevelDataReader& read, std::int64_t allFlags);
