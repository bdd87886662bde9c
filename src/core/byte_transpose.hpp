// Turning a block of bytes stored row by row into one stored column by column, or back: how the
// maze keeps its planes and how level data stores them.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes byte (i, j) of a rows x cols block, from[i * from_stride + j], to
// to[j * to_stride + i], a 64 x 64 tile at a time through a small block: read a row piece at a
// time, written out a column piece at a time. Going straight from one to the other would touch
// 64 lines a stride apart at once, and with a stride that is a power of two they all fall into
// one cache set and evict each other before their next byte comes.
void transposeBytes(const std::uint8_t* from, std::size_t from_stride, std::uint8_t* to,
                    std::size_t to_stride, std::size_t rows, std::size_t cols);
