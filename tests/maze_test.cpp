#include "maze.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "game.hpp"

namespace {

// Joins drawing lines, each given without its line end.
std::string lines(std::initializer_list<std::string> rows) {
  std::string out;
  for (const auto& row : rows) out += row + "\n";
  return out;
}

TEST(DrawMazeTest, FreshMazeIsUncarvedAndFullyWalled) {
  const Maze m = DrawMaze(2, 3);
  ASSERT_EQ(m.cell.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    ASSERT_EQ(m.cell[i].size(), 3u);
    for (std::size_t j = 0; j < 3; ++j) {
      EXPECT_EQ(m.cell[i][j], 0);
      EXPECT_EQ(m.hor[i][j], '-');
      EXPECT_EQ(m.ver[i][j], '|');
    }
  }
  EXPECT_EQ(m.position_i, 0);
  EXPECT_EQ(m.position_j, 0);
  EXPECT_EQ(m.flag, Flag{});
  EXPECT_EQ(m.flags, 0);
  EXPECT_EQ(m.all_flags, 0);
}

TEST(DrawMazeTest, RowViewsWriteThroughToRowMajorBuffers) {
  Maze m = DrawMaze(2, 3);
  m.cell[1][2] = FLAG;
  m.hor[1][2] = 0;
  m.ver[1][2] = 0;
  EXPECT_EQ(m.c[5], FLAG);
  EXPECT_EQ(m.h[5], 0);
  EXPECT_EQ(m.v[5], 0);
}

TEST(DrawMazeTest, MovedMazeKeepsItsViews) {
  Maze first = DrawMaze(2, 2);
  Maze moved = std::move(first);
  moved.cell[1][1] = BOMB;
  EXPECT_EQ(moved.c[3], BOMB);
}

TEST(DrawingTest, FreshTwoByTwo) {
  const std::string drawing = DrawMaze(2, 2).String();
  EXPECT_EQ(drawing, lines({"+---+---+", "|   |   |", "+---+---+", "|   |   |", "+---+---+"}));
  EXPECT_EQ(drawing.size(), 50u);
}

TEST(DrawingTest, SingleCellWithPlayer) {
  Maze m = DrawMaze(1, 1);
  m.cell[0][0] = PLAYER;
  EXPECT_EQ(m.String(), lines({"+---+", "| Y |", "+---+"}));
}

// The 3 x 3 example: a flag at (1, 0) and a bomb at (1, 1) that must not show.
Maze exampleMaze() {
  Maze m = DrawMaze(3, 3);
  const std::uint8_t hor[3][3] = {{'-', '-', '-'}, {'-', '-', 0}, {0, 0, 0}};
  const std::uint8_t ver[3][3] = {{'|', 0, 0}, {'|', '|', '|'}, {'|', 0, 0}};
  const std::uint8_t cell[3][3] = {
      {PLAYER, SPACE, SPACE}, {FLAG, BOMB, SPACE}, {SPACE, SPACE, SPACE}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      m.hor[i][j] = hor[i][j];
      m.ver[i][j] = ver[i][j];
      m.cell[i][j] = cell[i][j];
    }
  return m;
}

TEST(DrawingTest, ThreeByThreeShowsWallsAndPlayerOnly) {
  Maze m = exampleMaze();
  EXPECT_EQ(m.String(), lines({"+---+---+---+", "| Y         |", "+---+---+   +", "|   |   |   |",
                               "+   +   +   +", "|           |", "+---+---+---+"}));
  m.cell[0][0] = SPACE;
  m.cell[0][1] = PLAYER;
  EXPECT_EQ(m.String().substr(14, 14), "|     Y     |\n");
}

TEST(DrawingTest, BordersAreDrawnClosedWhateverTheirBytes) {
  Maze m = DrawMaze(2, 2);
  m.hor[0][0] = 0;
  m.ver[0][0] = 0;
  m.ver[1][0] = 0;
  m.cell[0][0] = PLAYER;
  EXPECT_EQ(m.String(), lines({"+---+---+", "| Y |   |", "+---+---+", "|   |   |", "+---+---+"}));
}

// A level file may hold any byte in a wall slot, and only '-' above a cell and '|' on its left are
// walls. Every byte sits in an inside slot of each plane here; each slot must be drawn as a wall
// exactly when a step through it, from either side, is refused.
TEST(DrawingTest, EveryWallByteIsDrawnAsItIsWalked) {
  const int n = 17;  // 16 x 17 inside slots a plane: room for all 256 bytes
  Maze m = DrawMaze(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      m.cell[i][j] = SPACE;
      if (i > 0) m.hor[i][j] = static_cast<std::uint8_t>((i - 1) * n + j);
      if (j > 0) m.ver[i][j] = static_cast<std::uint8_t>((j - 1) * n + i + 0x40);
    }
  const std::string drawing = m.String();
  const auto line = [&](int k) {
    return drawing.substr(static_cast<std::size_t>(k) * (4 * n + 2));
  };
  const auto refused = [&](int i, int j, const char* step) {
    m.position_i = i;
    m.position_j = j;
    m.cell[i][j] = PLAYER;
    const bool wall = m.move(step).err.has_value();
    m.cell[m.position_i][m.position_j] = SPACE;
    return wall;
  };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const std::string where = std::to_string(i) + "," + std::to_string(j);
      if (i > 0) {
        const bool wall = m.hor[i][j] == '-';
        EXPECT_EQ(line(2 * i).substr(4 * j, 4), wall ? "+---" : "+   ") << where;
        EXPECT_EQ(refused(i, j, "w"), wall) << where;
        EXPECT_EQ(refused(i - 1, j, "s"), wall) << where;
      }
      if (j > 0) {
        const bool wall = m.ver[i][j] == '|';
        EXPECT_EQ(line(2 * i + 1)[4 * j], wall ? '|' : ' ') << where;
        EXPECT_EQ(refused(i, j, "a"), wall) << where;
        EXPECT_EQ(refused(i, j - 1, "d"), wall) << where;
      }
    }
}

TEST(DrawingTest, SizeMatchesFormulaAndBufferIsReused) {
  for (const auto& [rows, cols] :
       std::vector<std::pair<int, int>>{{1, 1}, {1, 7}, {7, 1}, {13, 5}}) {
    const Maze m = DrawMaze(rows, cols);
    EXPECT_EQ(m.String().size(), static_cast<std::size_t>((2 * rows + 1) * (4 * cols + 2)));
  }
  std::string buffer = "left over from an earlier drawing";
  buffer.resize(DrawMaze(1, 1).drawingSize());
  DrawMaze(1, 1).drawInto(buffer);
  EXPECT_EQ(buffer, lines({"+---+", "|   |", "+---+"}));
}

// Level data for an n x n maze whose byte k is k, so every position can be traced.
std::vector<std::uint8_t> countingLevelData(int n) {
  std::vector<std::uint8_t> data(3 * n * n);
  std::iota(data.begin(), data.end(), std::uint8_t{0});
  return data;
}

TEST(LoadMazeTest, PlanesAreStoredColumnByColumn) {
  const Maze m = LoadMaze(3, 3, countingLevelData(3), 1);
  EXPECT_EQ(m.hor[1][0], 1);
  EXPECT_EQ(m.hor[0][1], 3);
  EXPECT_EQ(m.cell[0][0], 9);
  EXPECT_EQ(m.cell[1][0], 10);
  EXPECT_EQ(m.ver[0][0], 18);
  EXPECT_EQ(m.ver[2][2], 26);
  EXPECT_EQ(m.all_flags, 1);
  EXPECT_EQ(m.flags, 0);
  EXPECT_EQ(m.position_i, 0);
  EXPECT_EQ(m.flag, Flag{});
}

TEST(LoadMazeTest, LargeSidesTransposeEveryByte) {
  // Sides around the transpose tile edge, where an off-by-one would drop or swap bytes.
  for (int n : {63, 64, 65, 130}) {
    std::vector<std::uint8_t> data(3 * n * n);
    for (std::size_t k = 0; k < data.size(); ++k)
      data[k] = static_cast<std::uint8_t>(k * 7 + k / 251);
    const Maze m = LoadMaze(n, n, data, 0);
    for (int p = 0; p < 3; ++p) {
      const std::vector<RowView>& plane = p == 0 ? m.hor : p == 1 ? m.cell : m.ver;
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
          ASSERT_EQ(plane[i][j], data[p * n * n + j * n + i]) << "n=" << n << " plane " << p;
    }
  }
}

// A reader over data that ends after `length` bytes.
LevelDataReader readerOf(const std::vector<std::uint8_t>& data, std::size_t length) {
  return [&data, length, at = std::size_t{0}](std::span<std::uint8_t> out) mutable {
    const std::size_t n = std::min(out.size(), length - at);
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(at), n, out.begin());
    at += n;
    return n;
  };
}

// LoadMaze reads its data through LoadMazeStreamed, so the layout is checked above; here, data
// that ends early, at, inside and just past the edges of the 64-column window.
TEST(LoadMazeTest, StreamedDataCountsWhatCame) {
  const int n = 130;
  const std::size_t full = 3 * n * n;
  const std::vector<std::uint8_t> data(full, SPACE);
  for (const std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{64 * n},
                                   std::size_t{64 * n + 1}, std::size_t{n * n}, full - 1, full}) {
    const StreamedMaze streamed = LoadMazeStreamed(n, readerOf(data, length), 5);
    EXPECT_EQ(streamed.bytes, length);
    ASSERT_EQ(streamed.maze.has_value(), length == full) << length;
    if (streamed.maze) {
      EXPECT_EQ(streamed.maze->all_flags, 5);
    }
  }
}

}  // namespace
