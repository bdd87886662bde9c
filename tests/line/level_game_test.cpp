// Level files played through the real program, and level files it must refuse.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "child_process.hpp"
#include "flag_token.hpp"
#include "level_file.hpp"
#include "level_fixtures.hpp"
#include "level_writer.hpp"
#include "screen_texts.hpp"

namespace {

const std::string START = BANNER + MENU;

class LevelGameTest : public ScratchDirTest {
 protected:
  void put(const std::string& file, const Bytes& bytes) { writeFile(dir_ + "/" + file, bytes); }
  RunResult run(const std::string& input) { return runWith(input, dir_); }
};

// The 3 x 3 corridor: row 0 open left to right, every column open downwards.
std::string corridorDrawing(int i, int j) {
  std::string cells[3] = {"|           |\n", "|   |   |   |\n", "|   |   |   |\n"};
  cells[i][4 * j + 2] = 'Y';
  return "+---+---+---+\n" + cells[0] + "+   +   +   +\n" + cells[1] + "+   +   +   +\n" +
         cells[2] + "+---+---+---+\n";
}

std::string turn(const std::string& said, int i, int j, int flags) {
  return said + "\n" + corridorDrawing(i, j) + "\nCurrent flags count: " + std::to_string(flags) +
         "/1\n" + STEP_PROMPT_TEXT;
}

TEST_F(LevelGameTest, DemoLevelPlaysToItsFakeFlag) {
  Maze level = corridorLevel(3);
  level.cell[2][2] = FLAG;
  level.cell[2][0] = BOMB;
  put("level1.lvl", encodeLevel(level, 1));
  const RunResult r = run("y\n3\nd\nw\r\n d \ns\ns\n");
  const std::string expected =
      START + "3 3 1\n" + corridorDrawing(0, 0) + "\nCurrent flags count: 0/1\n" +
      STEP_PROMPT_TEXT + turn("You went d. ", 0, 1, 0) +
      turn("Sorry, can't move upper. ", 0, 1, 0) + turn("You went d. ", 0, 2, 0) +
      turn("You went s. ", 1, 2, 0) +
      "The Game is over: Flag!  You have successfully collected all the flags. Your fake flag is "
      "fakeflag{81712724a079a44d1cc3d23b9ba8af4f}\n";  // MD5 of the token "2,2,2"
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST_F(LevelGameTest, BombEndsTheFlagLevelWithoutADrawing) {
  Maze level = corridorLevel(3);
  level.cell[1][0] = BOMB;
  put("level2.lvl", encodeLevel(level, 0));
  const RunResult r = run("y\n4\ns\nd\n");
  EXPECT_EQ(r.out, START + "3 3 0\n" + corridorDrawing(0, 0) + "\nCurrent flags count: 0/0\n" +
                       STEP_PROMPT_TEXT + "The Game is over: boom . You have found a bomb\n");
  EXPECT_EQ(r.status, 0);
}

TEST_F(LevelGameTest, RefusedFilesStopBeforeTheLoadLine) {
  const std::string NO_LEVEL =
      "level2.lvl: the file is not a level this game can play: its header counts more rows or "
      "columns than the largest side, 4096\n";
  const Bytes stream = deflateStream(levelDataOf(corridorLevel(3)));
  Bytes cut = deflateStream(levelDataOf(corridorLevel(3)), 0);  // stored: bytes pass as they are
  cut.resize(2 + 5 + 10);  // stream and block headers, 10 bytes
  Maze open_top = corridorLevel(3);
  open_top.hor[0][1] = 0;
  Maze open_left = corridorLevel(3);
  open_left.ver[1][0] = ' ';
  struct Case {
    Bytes file;
    std::string error;
  };
  const Case cases[] = {
      {{}, "level2.lvl: the file is empty, not a level file\n"},
      {levelFile(3, 3, 0, cut), "level2.lvl: the level data is too short: 10 of 27 bytes\n"},
      {levelFile(3, 3, 0, deflateStream(levelDataOf(open_top))),
       "level2.lvl: the top border is open above cell (0, 1)\n"},
      {levelFile(3, 3, 0, deflateStream(levelDataOf(open_left))),
       "level2.lvl: the left border is open beside cell (1, 0)\n"},
      {levelFile(3, 4, 0, stream), "level2.lvl: the level is not square: 3 rows, 4 columns\n"},
      // Sizes are unsigned in the file, above 2^31 as well; one past the largest side is not
      // quoted.
      {levelFile(4294967295u, 4294967295u, 0, stream), NO_LEVEL},
      {levelFile(2147483648u, 2147483648u, 4294967295u, stream), NO_LEVEL},
      {levelFile(2147483648u, 3, 0, stream), NO_LEVEL},
      {levelFile(3, 4294967295u, 0, stream), NO_LEVEL},
      {levelFile(4096, 4096, 0, stream),
       "level2.lvl: the level data is too short: 27 of 50331648 bytes\n"},
      {levelFile(3, 3, 0, {'x', 'y', 'z'}),
       "level2.lvl: the data after the header is not a zlib stream\n"},
  };
  for (const Case& c : cases) {
    put("level2.lvl", c.file);
    const RunResult r = run("y\n4\n");
    EXPECT_EQ(r.out, START);
    EXPECT_EQ(r.err, c.error);
    EXPECT_EQ(r.status, 2);
    EXPECT_LT(r.max_rss_kb, 32 * 1024) << c.error;
    EXPECT_LT(r.cpu_seconds, 5.0) << c.error;  // milliseconds are enough; this only catches a spin
  }
}

// Only a flag count can be that large in a level that loads: it is shown as the file holds it,
// in the load line and in every count line.
TEST_F(LevelGameTest, AFlagCountAboveTwoToThe31IsShownAsTheFileHoldsIt) {
  for (const std::uint32_t flags : {2147483647u, 2147483648u, 4294967295u}) {
    put("level1.lvl", encodeLevel(corridorLevel(3), flags));
    const RunResult r = run("y\n3\nd\n");
    const std::string n = std::to_string(flags);
    EXPECT_EQ(r.out, START + "3 3 " + n + "\n" + corridorDrawing(0, 0) +
                         "\nCurrent flags count: 0/" + n + "\n" + STEP_PROMPT_TEXT +
                         "You went d. \n" + corridorDrawing(0, 1) + "\nCurrent flags count: 0/" +
                         n + "\n" + STEP_PROMPT_TEXT + "\n");
    EXPECT_EQ(r.status, 0);
  }
}

// The flag count of the file, not the flag cells, decides which flag is the last: with a count
// of 0 or one above the cells, every flag is only found; with a smaller one, the game ends on
// the flag that reaches it.
TEST_F(LevelGameTest, TheFlagThatReachesTheLevelsCountEndsTheGame) {
  Maze level = corridorLevel(3);
  level.cell[0][1] = level.cell[0][2] = level.cell[1][2] = FLAG;
  struct Step {
    std::string letter;
    int i, j;
  };
  const Step walk[] = {{"d", 0, 1}, {"d", 0, 2}, {"s", 1, 2}};
  for (const std::uint32_t count : {0u, 1u, 2u, 3u, 4u}) {
    put("level1.lvl", encodeLevel(level, count));
    const std::string of = "/" + std::to_string(count) + "\n";
    std::string expected = START + "3 3 " + std::to_string(count) + "\n" + corridorDrawing(0, 0) +
                           "\nCurrent flags count: 0" + of + STEP_PROMPT_TEXT;
    Flag flag{};
    std::uint32_t found = 0;
    for (const Step& step : walk) {
      foldToken(flag, level, step.i, step.j);
      if (++found == count) break;
      expected += "You went " + step.letter + ". you found a flag\n" +
                  corridorDrawing(step.i, step.j) +
                  "\nCurrent flags count: " + std::to_string(found) + of + STEP_PROMPT_TEXT;
    }
    if (found == count)
      expected +=
          "The Game is over: Flag!  You have successfully collected all the flags. Your "
          "fake flag is fakeflag{" +
          toHex(flag) + "}\n";
    else
      expected += "\n";  // the input ends with the game still on
    const RunResult r = run("y\n3\nd\nd\ns\n");
    EXPECT_EQ(r.out, expected) << "flag count " << count;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
}

// A level open at any cell of its top or left border is refused before its game starts, so no
// step leads out of the maze through the opening: the input walks to the opening and through it.
TEST_F(LevelGameTest, ALevelOpenAtAnyBorderCellIsRefused) {
  struct Case {
    std::int64_t side;
    bool top;  // the top border, else the left one
    std::int64_t at;
    std::uint8_t opening;  // the byte that leaves it open
  };
  const Case cases[] = {
      {1, true, 0, 0},   {1, false, 0, 0},   {3, true, 0, 0},      {3, true, 1, ' '},
      {3, true, 2, '|'}, {3, false, 0, '-'}, {3, false, 1, SPACE}, {3, false, 2, 0},
  };
  for (const Case& c : cases) {
    Maze level = corridorLevel(c.side);
    std::string input = "y\n4\n";
    std::string error = "level2.lvl: the ";
    const std::string at = std::to_string(c.at);
    if (c.top) {
      level.hor[0][c.at] = c.opening;
      for (std::int64_t k = 0; k < c.at; ++k) input += "d\n";
      input += "w\n";
      error += "top border is open above cell (0, " + at + ")\n";
    } else {
      level.ver[c.at][0] = c.opening;
      for (std::int64_t k = 0; k < c.at; ++k) input += "s\n";
      input += "a\n";
      error += "left border is open beside cell (" + at + ", 0)\n";
    }
    put("level2.lvl", encodeLevel(level, 0));
    const RunResult r = run(input);
    EXPECT_EQ(r.out, START) << error;
    EXPECT_EQ(r.err, error);
    EXPECT_EQ(r.status, 2) << error;
  }
}

TEST_F(LevelGameTest, AFolderIsRefusedWithItsOwnReason) {
  ASSERT_EQ(mkdir((dir_ + "/level2.lvl").c_str(), 0700), 0);
  const RunResult r = run("y\n4\n");
  EXPECT_EQ(r.out, START);
  EXPECT_EQ(r.err, "read level2.lvl: Is a directory\n");
  EXPECT_EQ(r.status, 2);
}

TEST_F(LevelGameTest, ANamedPipeIsReadOnceItsWriterComes) {
  const std::string path = dir_ + "/level1.lvl";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  Maze level = corridorLevel(3);
  level.cell[0][1] = FLAG;
  const Bytes file = encodeLevel(level, 1);
  // The writer comes late, as a program that makes the level on the fly would: opening the pipe
  // waits for it instead of reading an empty file.
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    writeFile(path, file);
  });
  const RunResult r = run("y\n3\nd\n");
  writer.join();
  EXPECT_EQ(r.out.substr(START.size(), 6), "3 3 1\n");
  EXPECT_NE(r.out.find("Your fake flag is fakeflag{"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST_F(LevelGameTest, TheLargestLevelOneByteShortCostsNoMoreThanItsData) {
  releaseFreedMemoryInChildren();
  const std::uint64_t level = 3ull * 4096 * 4096;
  put("level2.lvl", levelFile(4096, 4096, 0, streamWithZeros({}, level - 1)));
  const RunResult r = run("y\n4\n");
  EXPECT_EQ(r.out, START);
  EXPECT_EQ(r.err, "level2.lvl: the level data is too short: 50331647 of 50331648 bytes\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_LT(r.max_rss_kb * 1024, 2 * level + 32 * 1024 * 1024);
  EXPECT_LT(r.cpu_seconds, 10.0);
}

TEST_F(LevelGameTest, DecompressionBombCostsOnlyTheLevel) {
  put("level1.lvl", levelFile(5, 5, 0, streamWithZeros(levelDataOf(corridorLevel(5)), 4ull << 30)));
  const RunResult r = run("y\n3\n");
  EXPECT_EQ(r.out.substr(START.size(), 6), "5 5 0\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_LT(r.max_rss_kb, 32 * 1024);
}

}  // namespace
