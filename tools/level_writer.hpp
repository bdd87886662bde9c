// Writing level files, which only the toolkit does: the game reads them and never compresses.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "maze.hpp"

// How hard level files are compressed, as a libdeflate level (0, stored, to 12). The fastest
// level: at side 4096 it deflates the 48 MiB of level data in 0.2 s into 8.5 MB, where 3 takes
// twice as long for 7.8 MB and 6 seven times for 7.3 MB (docs/performance.md); the level file is
// written once and its size hardly matters beside the planes it loads into.
inline constexpr int LEVEL_COMPRESSION = 1;

// Compresses bytes into one zlib stream (RFC 1950).
std::vector<std::uint8_t> deflateStream(std::span<const std::uint8_t> bytes,
                                        int level = LEVEL_COMPRESSION);

// A whole level file for m: header (b1 and the time stamp zero) and compressed level data.
std::vector<std::uint8_t> encodeLevel(const Maze& m, std::uint32_t flags);
