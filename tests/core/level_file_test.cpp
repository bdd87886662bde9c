#include "level_file.hpp"

#include <gtest/gtest.h>

#include <zlib.h>

#include "level_fixtures.hpp"
#include "level_refusal.hpp"
#include "level_writer.hpp"

namespace {

Bytes compressed(const Bytes& data) {
  return deflateStream(data);
}

// The stream of data with its two header bytes replaced.
Bytes withStreamHeader(const Bytes& data, std::uint8_t cmf, std::uint8_t flg) {
  Bytes stream = compressed(data);
  stream[0] = cmf;
  stream[1] = flg;
  return stream;
}

TEST(LevelFileTest, RefusesUnplayableFiles) {
  const Bytes good = levelDataOf(corridorLevel(3));
  Bytes short_data(good.begin(), good.end() - 1);
  Bytes cut_stream = compressed(levelDataOf(corridorLevel(40)));
  cut_stream.resize(cut_stream.size() / 2);
  Maze open_top = corridorLevel(3);
  open_top.hor[0][2] = 0;
  Maze open_left = corridorLevel(3);
  open_left.ver[2][0] = ' ';

  struct Case {
    const char* name;
    Bytes file;
    std::string error;
  };
  const Case cases[] = {
      {"header only", levelFile(3, 3, 1, {}),
       "t.lvl: the data after the header is not a zlib stream"},
      {"raw bytes", levelFile(3, 3, 1, good),
       "t.lvl: the data after the header is not a zlib stream"},
      {"one byte", levelFile(3, 3, 1, {0x78}),
       "t.lvl: the data after the header is not a zlib stream"},
      {"preset dictionary", levelFile(3, 3, 1, {0x78, 0xBB, 0, 0, 0, 1}),
       "t.lvl: the data after the header is not a zlib stream"},
      {"gzip wrapper", levelFile(3, 3, 1, {0x1F, 0x8B, 8, 0}),
       "t.lvl: the data after the header is not a zlib stream"},
      // Each of these fails one rule of the two header bytes and passes the others.
      {"header check bits off by one", levelFile(3, 3, 1, withStreamHeader(good, 0x78, 0x9D)),
       "t.lvl: the data after the header is not a zlib stream"},
      {"window of 64 KiB", levelFile(3, 3, 1, withStreamHeader(good, 0x88, 0x1C)),
       "t.lvl: the data after the header is not a zlib stream"},
      {"method 7", levelFile(3, 3, 1, withStreamHeader(good, 0x77, 0x09)),
       "t.lvl: the data after the header is not a zlib stream"},
      {"short data", levelFile(3, 3, 1, compressed(short_data)),
       "t.lvl: the level data is too short: 26 of 27 bytes"},
      {"cut stream", levelFile(40, 40, 1, cut_stream), "t.lvl: the level data is too short"},
      {"open top border", levelFile(3, 3, 0, compressed(levelDataOf(open_top))),
       "t.lvl: the top border is open above cell (0, 2)"},
      {"open left border", levelFile(3, 3, 0, compressed(levelDataOf(open_left))),
       "t.lvl: the left border is open beside cell (2, 0)"},
  };
  for (const Case& c : cases) {
    const Result<Level> load = readLevelBytes(c.file, "t.lvl");
    EXPECT_FALSE(load) << c.name;
    EXPECT_EQ(load.why().substr(0, c.error.size()), c.error) << c.name;
    EXPECT_EQ(load.why().find('\n'), std::string::npos) << c.name;
  }
}

Bytes textBytes(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

// A header whose counts name no level says what the file is instead, and quotes no count past
// the largest side: such a count is only what the file's first bytes happen to be.
TEST(LevelFileTest, AHeaderThatNamesNoLevelSaysWhatTheFileIs) {
  const Bytes stream = compressed(levelDataOf(corridorLevel(3)));
  const std::string maze = "+---+\n|   |\n+---+\n";
  const std::string note = "# " + std::string(60, 'n') + "\n";
  std::string long_notes;
  while (long_notes.size() < REFUSAL_LOOK_AHEAD) long_notes += note;
  // Shorter than the header: a file of 31 bytes, and one that ends in the row count, whose
  // missing bytes read as zero, so that it counts 0 rows.
  Bytes short_header = levelFile(3, 5000, 0, {});
  short_header.resize(LEVEL_HEADER_SIZE - 1);
  Bytes no_rows = levelFile(3, 3, 0, {});
  no_rows.resize(24);
  const std::string text_form =
      "this is a level's text form, not a level file: make one with "
      "trapwalk-level build";
  const std::string no_level =
      "the file is not a level this game can play: its header counts "
      "more rows or columns than the largest side, 4096";
  struct Case {
    const char* name;
    Bytes file;
    std::string error;
  };
  const Case cases[] = {
      {"empty file", {}, "the file is empty, not a level file"},
      {"one byte", {0}, "the file is 1 byte long, shorter than the 32-byte header of a level file"},
      {"one byte short of the header", short_header,
       "the file is 31 bytes long, shorter than the 32-byte header of a level file"},
      {"a file that ends before its row count", no_rows,
       "the file is 24 bytes long, shorter than the 32-byte header of a level file"},
      {"a text form", textBytes(maze), text_form},
      {"a text form under comments and blank lines", textBytes(note + "\n \t\r\n" + note + maze),
       text_form},
      {"a text form with its top border open", textBytes(note + "+   +\n|   |\n+---+\n"),
       text_form},
      {"a text form with CR LF line ends", textBytes("# x\r\n+---+\r\n"), text_form},
      // Its top line lies past the bytes looked at: it is only known to be text.
      {"a text form under 4 KiB of comments", textBytes(long_notes + maze),
       "the file is text, not a level this game can play"},
      {"a line of text", textBytes("hello\n"), "the file is text, not a level this game can play"},
      {"text that starts with a plus", textBytes("+ not a maze, only text to fill a header\n"),
       "the file is text, not a level this game can play"},
      {"a short text", textBytes("# a note"), "the file is text, not a level this game can play"},
      {"a text after a line of comment", textBytes(note + "level: 3 x 3\n" + maze),
       "the file is text, not a level this game can play"},
      {"side 4097", levelFile(4097, 4097, 0, stream), no_level},
      {"4096 rows, 4097 columns", levelFile(4096, 4097, 0, stream), no_level},
      {"4097 rows, 3 columns", levelFile(4097, 3, 0, stream), no_level},
      {"side 2^32-1", levelFile(4294967295u, 4294967295u, 4294967295u, stream), no_level},
      {"not square", levelFile(3, 4, 1, stream), "the level is not square: 3 rows, 4 columns"},
      {"4096 rows, 4095 columns", levelFile(4096, 4095, 1, stream),
       "the level is not square: 4096 rows, 4095 columns"},
      {"no rows", levelFile(0, 3, 1, stream), "the level is not square: 0 rows, 3 columns"},
      {"side 0", levelFile(0, 0, 0, stream), "the level has no cells (side 0)"},
  };
  for (const Case& c : cases) {
    const Result<Level> load = readLevelBytes(c.file, "t.lvl");
    EXPECT_FALSE(load) << c.name;
    EXPECT_EQ(load.why(), "t.lvl: " + c.error) << c.name;
  }
}

TEST(LevelFileTest, LoadsTheCountsAndPlanes) {
  Maze level = corridorLevel(3);
  level.cell[2][2] = FLAG;
  const Result<Level> load =
      readLevelBytes(levelFile(3, 3, 1, compressed(levelDataOf(level))), "t.lvl");
  ASSERT_TRUE(load) << load.why();
  EXPECT_EQ(load->header.rows, 3u);
  EXPECT_EQ(load->header.cols, 3u);
  EXPECT_EQ(load->header.flags, 1u);
  const Maze& m = load->maze;
  EXPECT_EQ(planes(m), planes(level));
  EXPECT_EQ(m.all_flags, 1);
  EXPECT_EQ(m.flags, 0);
  EXPECT_EQ(m.position_i, 0);
  EXPECT_EQ(m.position_j, 0);
  EXPECT_EQ(m.flag, Flag{});
}

// Every cell of the top row and of the left column, opened by any byte but its own wall byte
// (the other wall byte too).
TEST(LevelFileTest, RefusesALevelOpenAtAnyBorderCell) {
  const std::uint8_t openings[] = {0, ' ', SPACE, HOR_WALL, VER_WALL};
  auto refused = [](const Maze& level, const std::string& error) {
    const Result<Level> load = readLevelBytes(encodeLevel(level, 0), "t.lvl");
    EXPECT_FALSE(load) << "side " << level.rows << ": " << error;
    EXPECT_EQ(load.why(), error) << "side " << level.rows;
  };
  for (std::int64_t n = 1; n <= 4; ++n)
    for (std::int64_t k = 0; k < n; ++k)
      for (const std::uint8_t opening : openings) {
        const std::string at = std::to_string(k);
        if (opening != HOR_WALL) {
          Maze level = corridorLevel(n);
          level.hor[0][k] = opening;
          refused(level, "t.lvl: the top border is open above cell (0, " + at + ")");
        }
        if (opening != VER_WALL) {
          Maze level = corridorLevel(n);
          level.ver[k][0] = opening;
          refused(level, "t.lvl: the left border is open beside cell (" + at + ", 0)");
        }
      }
}

// The three counts are unsigned 32-bit numbers in the file, and stay so above 2^31.
TEST(LevelFileTest, CountsAreUnsignedAsTheFileHoldsThem) {
  struct Case {
    std::uint32_t rows, cols, flags;
    std::string line;
  };
  const Case cases[] = {
      {3, 4, 5, "3 4 5"},
      {2147483647u, 2147483648u, 2147483649u, "2147483647 2147483648 2147483649"},
      {4294967295u, 4294967294u, 4294967295u, "4294967295 4294967294 4294967295"},
  };
  for (const Case& c : cases) {
    LevelHeader h;
    h.rows = c.rows;
    h.cols = c.cols;
    h.flags = c.flags;
    EXPECT_EQ(loadLine(h), c.line);
  }
  for (const std::uint32_t flags : {2147483648u, 4294967295u}) {
    const Result<Level> load = readLevelBytes(encodeLevel(corridorLevel(3), flags), "t.lvl");
    ASSERT_TRUE(load) << load.why();
    EXPECT_EQ(loadLine(load->header), "3 3 " + std::to_string(flags));
    EXPECT_EQ(load->maze.all_flags, std::int64_t{flags});
  }
}

TEST(LevelFileTest, WhatLiesBeyondTheLevelIsIgnored) {
  const Maze level = corridorLevel(5);
  const Bytes data = levelDataOf(level);
  const Bytes stream = compressed(data);

  Bytes trailing = stream;
  trailing.insert(trailing.end(), {'j', 'u', 'n', 'k'});
  Bytes extra_data = data;
  extra_data.insert(extra_data.end(), 1000, 'z');
  Bytes bad_trailer = stream;
  bad_trailer.back() ^= 0xFF;
  Bytes no_trailer(stream.begin(), stream.end() - 4);
  Bytes header_bytes = levelFile(5, 5, 0, stream);
  for (int k = 0; k < 20; ++k) header_bytes[k] = static_cast<std::uint8_t>(0xA5 + k);

  const std::pair<const char*, Bytes> files[] = {
      {"trailing bytes", levelFile(5, 5, 0, trailing)},
      {"extra level data", levelFile(5, 5, 0, compressed(extra_data))},
      {"bad checksum", levelFile(5, 5, 0, bad_trailer)},
      {"no checksum", levelFile(5, 5, 0, no_trailer)},
      {"b1 and time stamp set", header_bytes},
      {"fastest compression in the header", levelFile(5, 5, 0, withStreamHeader(data, 0x78, 0x01))},
      {"best compression in the header", levelFile(5, 5, 0, withStreamHeader(data, 0x78, 0xDA))},
      {"a gigabyte of zeros after the level",
       levelFile(5, 5, 0, streamWithZeros(data, 1ull << 30))},
  };
  for (const auto& [name, file] : files) {
    const Result<Level> load = readLevelBytes(file, "t.lvl");
    ASSERT_TRUE(load) << name << ": " << load.why();
    EXPECT_EQ(planes(load->maze), planes(level)) << name;
  }
}

TEST(LevelFileTest, EncodeThenReadGivesTheSameLevel) {
  Maze level = corridorLevel(17);
  level.cell[16][3] = BOMB;
  level.cell[9][0] = FLAG;
  const Result<Level> load = readLevelBytes(encodeLevel(level, 1), "t.lvl");
  ASSERT_TRUE(load) << load.why();
  EXPECT_EQ(planes(load->maze), planes(level));
  EXPECT_EQ(load->maze.all_flags, 1);
}

TEST(LevelFileTest, FileErrorsNameTheOperationAndTheReason) {
  EXPECT_EQ(readLevelFile("/nonexistent/level1.lvl").why(),
            "open /nonexistent/level1.lvl: No such file or directory");
  EXPECT_EQ(readLevelFile("/tmp").why(), "read /tmp: Is a directory");
}

}  // namespace
