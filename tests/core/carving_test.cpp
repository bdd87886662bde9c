#include "carving.hpp"

#include <gtest/gtest.h>

#include <array>
#include <regex>
#include <string>
#include <vector>

#include "diag_log.hpp"
#include "flag_token.hpp"
#include "level_fixtures.hpp"
#include "random_source.hpp"

namespace {

Maze randomMazeOnly(std::int64_t size, std::int64_t seed) {
  return randomMaze(size, seed).maze;
}

// The carving step in its nested form, drawing from the same source: the explicit walk must
// open the same walls in the same order of draws.
void nestedCarve(Maze& m, RandomSource& random, std::int64_t row, std::int64_t col) {
  m.cell[row][col] = SPACE;
  std::array<std::uint8_t, 4> order = {0, 1, 2, 3};  // up, down, right, left
  constexpr std::uint8_t up = 0, down = 1, right = 2, left = 3;
  order = random.orderOfFour();
  for (std::uint8_t wall : order) {
    if (wall == up && row > 0 && m.cell[row - 1][col] == 0) {
      m.hor[row][col] = 0;
      nestedCarve(m, random, row - 1, col);
    } else if (wall == down && row < m.rows - 1 && m.cell[row + 1][col] == 0) {
      m.hor[row + 1][col] = 0;
      nestedCarve(m, random, row + 1, col);
    } else if (wall == right && col < m.cols - 1 && m.cell[row][col + 1] == 0) {
      m.ver[row][col + 1] = 0;
      nestedCarve(m, random, row, col + 1);
    } else if (wall == left && col > 0 && m.cell[row][col - 1] == 0) {
      m.ver[row][col] = 0;
      nestedCarve(m, random, row, col - 1);
    }
  }
}

TEST(CarvingTest, ExplicitWalkMatchesTheNestedForm) {
  for (std::int64_t size : {1, 2, 3, 5, 17, 40}) {
    for (std::int64_t seed = 0; seed < 20; ++seed) {
      RandomSource walk_random(seed);
      Maze walked = walledMaze(size, size);
      const auto r = static_cast<std::int64_t>(walk_random.below(size));
      carveFrom(walked, walk_random, r, static_cast<std::int64_t>(walk_random.below(size)));
      const std::uint64_t next_walked = walk_random.below(1u << 30);

      RandomSource nested_random(seed);
      Maze nested = walledMaze(size, size);
      const auto r2 = static_cast<std::int64_t>(nested_random.below(size));
      nestedCarve(nested, nested_random, r2, static_cast<std::int64_t>(nested_random.below(size)));
      EXPECT_EQ(planes(walked), planes(nested)) << "size " << size << " seed " << seed;
      EXPECT_EQ(next_walked, nested_random.below(1u << 30))
          << "the walk drew a different number of times";
    }
  }
}

// Counts cells reachable from (0, 0) through openings and the openings seen on the way.
std::pair<std::int64_t, std::int64_t> walkOpenings(const Maze& m) {
  std::vector<bool> seen(m.rows * m.cols);
  std::vector<std::pair<std::int64_t, std::int64_t>> todo = {{0, 0}};
  seen[0] = true;
  std::int64_t cells = 0, openings = 0;
  while (!todo.empty()) {
    const auto [i, j] = todo.back();
    todo.pop_back();
    ++cells;
    const std::pair<std::int64_t, std::int64_t> next[] = {
        {i - 1, j}, {i + 1, j}, {i, j - 1}, {i, j + 1}};
    const bool open[] = {!m.closedTop(i, j), !m.closedBottom(i, j), !m.closedLeft(i, j),
                         !m.closedRight(i, j)};
    for (int k = 0; k < 4; ++k) {
      if (!open[k]) continue;
      ++openings;
      const auto [ni, nj] = next[k];
      if (!seen[ni * m.cols + nj]) {
        seen[ni * m.cols + nj] = true;
        todo.push_back({ni, nj});
      }
    }
  }
  return {cells, openings / 2};
}

TEST(CarvingTest, CarvesASpanningTreeWithClosedBorders) {
  for (std::int64_t size : {1, 2, 3, 5, 8, 33, 100}) {
    for (std::int64_t seed = 0; seed < 25; ++seed) {
      const Maze m = randomMazeOnly(size, seed * 7919 + size);
      std::int64_t opened = 0;
      for (std::int64_t i = 0; i < size; ++i)
        for (std::int64_t j = 0; j < size; ++j) {
          opened += (m.hor[i][j] == 0) + (m.ver[i][j] == 0);
          ASSERT_NE(m.cell[i][j], 0);
        }
      for (std::int64_t k = 0; k < size; ++k) {
        ASSERT_EQ(m.hor[0][k], '-');
        ASSERT_EQ(m.ver[k][0], '|');
      }
      EXPECT_EQ(opened, size * size - 1);
      // Connected with n - 1 edges: a tree.
      EXPECT_EQ(walkOpenings(m), std::make_pair(size * size, size * size - 1))
          << size << " " << seed;
    }
  }
}

TEST(CarvingTest, SameSeedSameMaze) {
  const Maze a = randomMazeOnly(9, 123456789);
  const Maze b = randomMazeOnly(9, 123456789);
  EXPECT_EQ(planes(a), planes(b));
  EXPECT_EQ(a.all_flags, b.all_flags);
  EXPECT_NE(planes(a), planes(randomMazeOnly(9, 123456790)));
}

TEST(CarvingTest, SeedGivesAFixedMazeOnEveryPlatform) {
  // Pins the algorithm: a change of generator, of bounded draw or of the table of orders would
  // change every seed's maze.
  const Maze m = randomMazeOnly(3, 42);
  EXPECT_EQ(m.String(),
            "+---+---+---+\n"
            "|           |\n"
            "+---+   +   +\n"
            "|       |   |\n"
            "+   +---+   +\n"
            "|       |   |\n"
            "+---+---+---+\n");
  EXPECT_EQ(m.all_flags, 0);
}

TEST(PlacementTest, StocksEveryDeadEndButTheStart) {
  for (std::int64_t size : {1, 2, 3, 5, 20}) {
    for (std::int64_t seed = 0; seed < 40; ++seed) {
      const Maze m = randomMazeOnly(size, seed);
      std::int64_t flags = 0, stocked = 0;
      for (std::int64_t i = 0; i < size; ++i)
        for (std::int64_t j = 0; j < size; ++j) {
          const std::uint8_t code = m.cell[i][j];
          const bool dead_end = m.closedSides(i, j) == 3 && !(i == 0 && j == 0);
          EXPECT_EQ(dead_end, code == BOMB || code == FLAG) << i << "," << j;
          if (!dead_end) {
            EXPECT_EQ(code, SPACE);
          }
          flags += code == FLAG;
          stocked += dead_end;
        }
      EXPECT_EQ(m.all_flags, flags);
      if (size >= 2) {
        EXPECT_GE(stocked, 1);
      }
      EXPECT_EQ(m.flags, 0);
      EXPECT_EQ(m.flag, Flag{});
    }
  }
}

TEST(PlacementTest, TheRecordShowsCountsAndTheAccumulatorOfAllFlags) {
  for (std::int64_t seed = 0; seed < 30; ++seed) {
    const RandomLevel level = randomMaze(6, seed);
    const Maze& m = level.maze;
    std::int64_t bombs = 0;
    for (std::int64_t i = 0; i < m.rows; ++i)
      for (std::int64_t j = 0; j < m.cols; ++j) bombs += m.cell[i][j] == BOMB;
    EXPECT_EQ(level.placement.bombs, bombs);
    EXPECT_EQ(level.placement.flags, m.all_flags);
  }
  const struct {
    std::int64_t seed;
    std::string record;
  } records[] = {
      {0, "\n68e7f9985c3a5be71c9c3eafcb912041\nMines:2 Flags:3"},
      {1, "\n0ff67318cbc0c7b384f8d93e619c1e4b\nMines:2 Flags:3"},
      {2, "\n1d5737ef97a8312c46a56d938a3ab596\nMines:3 Flags:1"},
  };
  for (const auto& [seed, record] : records) {
    const RandomLevel level = randomMaze(6, seed);
    EXPECT_EQ(placementRecord(level.maze, level.placement), record) << "seed " << seed;
  }
}

TEST(PlacementTest, ALogLineIsTheRecordBehindTheLocalDateAndTime) {
  const std::regex shape(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} \nabc\n)");
  EXPECT_TRUE(std::regex_match(logLine("\nabc"), shape)) << logLine("\nabc");
}

}  // namespace
