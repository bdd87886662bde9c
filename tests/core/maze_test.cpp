#include "maze.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "game.hpp"
#include "maze_drawing.hpp"
#include "maze_loading.hpp"

namespace {

struct SidesCase {
  bool top, bottom, left, right;
  std::int64_t exit_code;
};

// The middle cell of a 3 x 3 maze with exactly the given sides closed.
Maze middleCellWith(const SidesCase& sides) {
  Maze m = walledMaze(3, 3);
  m.hor[1][1] = sides.top ? '-' : 0;
  m.hor[2][1] = sides.bottom ? '-' : 0;
  m.ver[1][1] = sides.left ? '|' : 0;
  m.ver[1][2] = sides.right ? '|' : 0;
  return m;
}

TEST(CalcExitsTest, AllSixteenSidePatterns) {
  const SidesCase cases[] = {
      {false, false, false, false, 10}, {false, false, true, false, 9},
      {true, false, false, false, 8},   {false, false, false, true, 7},
      {true, false, true, false, 7},    {false, true, false, false, 6},
      {false, false, true, true, 6},    {false, true, true, false, 5},
      {true, false, false, true, 5},    {true, true, false, false, 4},
      {true, false, true, true, 4},     {false, true, false, true, 3},
      {true, true, true, false, 3},     {false, true, true, true, 2},
      {true, true, false, true, 1},     {true, true, true, true, 0},
  };
  for (const SidesCase& c : cases) {
    const Maze m = middleCellWith(c);
    EXPECT_EQ(m.calcExits(1, 1), c.exit_code)
        << "top " << c.top << " bottom " << c.bottom << " left " << c.left << " right " << c.right;
    EXPECT_EQ(m.closedSides(1, 1), c.top + c.bottom + c.left + c.right);
  }
}

TEST(CalcExitsTest, LastRowAndColumnAreClosedByPosition) {
  Maze m = walledMaze(3, 3);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m.hor[i][j] = m.ver[i][j] = 0;
  EXPECT_EQ(m.calcExits(2, 2), 3);   // bottom and right
  EXPECT_EQ(m.calcExits(2, 1), 6);   // bottom
  EXPECT_EQ(m.calcExits(1, 2), 7);   // right
  EXPECT_EQ(m.calcExits(0, 0), 10);  // open stored borders count as open
}

TEST(CalcExitsTest, OnlyTheMatchingWallByteCloses) {
  Maze m = walledMaze(3, 3);
  m.hor[1][1] = '|';  // the wrong wall byte for a horizontal slot
  m.hor[2][1] = 'x';
  m.ver[1][1] = '-';
  m.ver[1][2] = 0;
  EXPECT_EQ(m.calcExits(1, 1), 10);
}

// Joins drawing lines, each given without its line end.
std::string lines(std::initializer_list<std::string> rows) {
  std::string out;
  for (const auto& row : rows) out += row + "\n";
  return out;
}

TEST(DrawMazeTest, FreshMazeIsUncarvedAndFullyWalled) {
  const Maze m = walledMaze(2, 3);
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
  Maze m = walledMaze(2, 3);
  m.cell[1][2] = FLAG;
  m.hor[1][2] = 0;
  m.ver[1][2] = 0;
  EXPECT_EQ(m.cell_plane[5], FLAG);
  EXPECT_EQ(m.hor_plane[5], 0);
  EXPECT_EQ(m.ver_plane[5], 0);
}

TEST(DrawMazeTest, MovedMazeKeepsItsViews) {
  Maze first = walledMaze(2, 2);
  Maze moved = std::move(first);
  moved.cell[1][1] = BOMB;
  EXPECT_EQ(moved.cell_plane[3], BOMB);
}

TEST(DrawingTest, FreshTwoByTwo) {
  const std::string drawing = walledMaze(2, 2).String();
  EXPECT_EQ(drawing, lines({"+---+---+", "|   |   |", "+---+---+", "|   |   |", "+---+---+"}));
  EXPECT_EQ(drawing.size(), 50u);
}

TEST(DrawingTest, SingleCellWithPlayer) {
  Maze m = walledMaze(1, 1);
  m.cell[0][0] = PLAYER;
  EXPECT_EQ(m.String(), lines({"+---+", "| Y |", "+---+"}));
}

// The 3 x 3 example: a flag at (1, 0) and a bomb at (1, 1) that must not show.
Maze exampleMaze() {
  Maze m = walledMaze(3, 3);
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
  Maze m = walledMaze(2, 2);
  m.hor[0][0] = 0;
  m.ver[0][0] = 0;
  m.ver[1][0] = 0;
  m.cell[0][0] = PLAYER;
  EXPECT_EQ(m.String(), lines({"+---+---+", "| Y |   |", "+---+---+", "|   |   |", "+---+---+"}));
}

// A 2 x 2 maze with every inside wall open but one slot, which holds `wall`: the wall below (0, 0)
// when `above`, else the wall right of it.
Maze twoByTwoWith(std::uint8_t wall, bool above) {
  Maze m = walledMaze(2, 2);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) m.cell[i][j] = SPACE;
  m.hor[1][0] = m.hor[1][1] = m.ver[0][1] = m.ver[1][1] = 0;
  (above ? m.hor[1][0] : m.ver[0][1]) = wall;
  return m;
}

// Whether the last of these steps, taken from (0, 0), is refused.
bool lastStepRefused(Maze m, const std::string& steps) {
  Game game(std::move(m));
  Outcome last = Outcome::Ignored;
  for (const char step : steps) last = game.move(std::string(1, step)).outcome;
  return last == Outcome::Refused;
}

// A level file may hold any byte in a wall slot, and only '-' above a cell and '|' on its left are
// walls. Each byte in turn stands in one inside slot; it must be drawn as a wall exactly when a
// step through it, from either side, is refused.
TEST(DrawingTest, EveryWallByteIsDrawnAsItIsWalked) {
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    const bool floor = byte == '-';
    EXPECT_EQ(twoByTwoWith(byte, true).String().substr(20, 5), floor ? "+---+" : "+   +") << b;
    EXPECT_EQ(lastStepRefused(twoByTwoWith(byte, true), "s"), floor) << b;
    EXPECT_EQ(lastStepRefused(twoByTwoWith(byte, true), "dsaw"), floor) << b;
    const bool side = byte == '|';
    EXPECT_EQ(twoByTwoWith(byte, false).String()[14], side ? '|' : ' ') << b;
    EXPECT_EQ(lastStepRefused(twoByTwoWith(byte, false), "d"), side) << b;
    EXPECT_EQ(lastStepRefused(twoByTwoWith(byte, false), "sdwa"), side) << b;
  }
}

TEST(DrawingTest, SizeMatchesFormulaAndBufferIsReused) {
  for (const auto& [rows, cols] :
       std::vector<std::pair<int, int>>{{1, 1}, {1, 7}, {7, 1}, {13, 5}}) {
    const Maze m = walledMaze(rows, cols);
    EXPECT_EQ(m.String().size(), static_cast<std::size_t>((2 * rows + 1) * (4 * cols + 2)));
  }
  std::string buffer = "left over from an earlier drawing";
  const Maze m = walledMaze(1, 1);
  buffer.resize(drawingSize(m));
  drawInto(m, buffer);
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
    const Result<Maze> streamed = LoadMazeStreamed(n, readerOf(data, length), 5);
    ASSERT_EQ(static_cast<bool>(streamed), length == full) << length;
    if (streamed) {
      EXPECT_EQ(streamed->all_flags, 5);
    } else {
      EXPECT_EQ(streamed.why(), "the level data is too short: " + std::to_string(length) + " of " +
                                    std::to_string(full) + " bytes");
    }
  }
}

}  // namespace
