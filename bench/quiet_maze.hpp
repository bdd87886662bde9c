// Random mazes for the benchmarks, made once per side and without placement's log record.
#pragma once

#include <cstdint>

#include "maze.hpp"

// Sends standard error to /dev/null while it lives: placement writes one log record per maze,
// which is part of the cost but would flood the report.
class QuietStderr {
 public:
  QuietStderr();
  ~QuietStderr();
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_;
};

// The same carved and stocked side x side maze on every call; benchmarks must not change it.
const Maze& quietRandomMaze(std::int64_t side);

// A fresh carved and stocked maze that a benchmark may play on; each seed gives another maze.
Maze freshQuietMaze(std::int64_t side, std::int64_t seed = 20240601);
