// Building a maze from level data: three planes (hor, cell, ver) of n x n bytes each, every plane
// stored column by column, whole in memory or streamed as an inflating stream yields it.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "maze.hpp"
#include "result.hpp"

// A maze filled from level data. Requires rows == cols and at least 3 * rows * cols bytes.
Maze LoadMaze(std::int64_t rows, std::int64_t cols, std::span<const std::uint8_t> levelData,
              std::int64_t allFlags);

// Fills a buffer with the next bytes of level data; returns how many, fewer only where the data
// ends.
using LevelDataReader = std::function<std::size_t(std::span<std::uint8_t> buffer)>;

// LoadMaze for an n x n level whose data arrives in pieces. Only one window of 64 columns is held
// besides the maze: loading needs no copy of the whole level data, and each window is put in
// place while it is still in the cache. The maze is made once the first window has come, so data
// that ends before costs only what it is. Data that ends before all 3 * n * n bytes have come is
// a failure that counts what came ("the level data is too short: 10 of 27 bytes").
Result<Maze> LoadMazeStreamed(std::int64_t n, const LevelDataReader& read, std::int64_t allFlags);
