// Level files: a 32-byte header of fixed fields, then one zlib stream holding three planes of
// n x n bytes (walls above, cell codes, walls on the left), each stored column by column.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "maze.hpp"
#include "result.hpp"

// The largest side a level may have: 3 x 4096^2 bytes of planes, and a drawing of 128 MiB.
inline constexpr std::int64_t MAX_LEVEL_SIDE = 4096;
inline constexpr std::size_t LEVEL_HEADER_SIZE = 32;

struct LevelHeader {
  std::array<std::uint8_t, 16> b1{};          // not interpreted
  std::array<std::uint8_t, 4> bsTimestamp{};  // not interpreted
  std::uint32_t cols = 0;
  std::uint32_t rows = 0;
  std::uint32_t flags = 0;
};

// "rows cols flags": the load line a front end shows before a level's game, without a line end.
std::string loadLine(const LevelHeader& h);

struct Level {
  LevelHeader header;
  Maze maze;
};

// Reads and checks the named level file. Nothing is read beyond what the level needs, and memory
// follows the level data actually inflated, whatever the header claims. A refusal is one line
// naming the file ("open x.lvl: No such file or directory", "x.lvl: the level is not square: 3
// rows, 4 columns"). A named pipe is read as any program reads one, waiting for its writer and its
// bytes; stop_fd (-1: none), once readable, ends that wait with a refusal.
Result<Level> readLevelFile(const std::string& filename, int stop_fd = -1);

// A level file opened for reading: its descriptor, and whether all its bytes are there to read
// (a regular file, not a pipe whose writer may never write more). Asked when it is opened, so
// that reading it later asks the system nothing but its bytes.
struct OpenedLevelFile {
  int fd = -1;
  bool whole = false;
};

// readLevelFile in two halves, for a file opened now and read later: the opening, whose failure
// is readLevelFile's message ("open x.lvl: No such file or directory") and which never waits, and
// the reading of the opened file, which `name` names in refusals and which stays open.
Result<OpenedLevelFile> openLevelFile(const std::string& filename);
Result<Level> readLevelFrom(const OpenedLevelFile& file, const std::string& name, int stop_fd = -1);

// The same for a level file already in memory; `name` is used in refusals.
Result<Level> readLevelBytes(std::span<const std::uint8_t> bytes, const std::string& name);

// The three planes of m as level data: hor, cell, ver, each column by column.
std::vector<std::uint8_t> levelDataOf(const Maze& m);
