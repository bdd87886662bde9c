// Inflating one zlib stream, never producing or reading more than the caller needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

// Fills a buffer with up to its size in bytes of compressed input; returns how many, 0 once the
// input has ended (or failed: whatever came before stays usable).
using ByteSource = std::function<std::size_t(std::span<std::uint8_t> buffer)>;

struct InflateResult {
  // The bytes the stream produced, at most the limit. A stream that breaks off, or whose
  // checksum is wrong or missing, keeps what it produced before that.
  std::vector<std::uint8_t> data;
  // False when the input does not begin with a valid zlib stream header.
  bool stream_header_valid = false;
};

// Inflates the zlib stream that `input` delivers, stopping as soon as `limit` bytes are out, so a
// stream that would inflate to gigabytes costs no more than `limit` bytes of memory.
InflateResult inflateBounded(const ByteSource& input, std::size_t limit);

// Compresses bytes into one zlib stream (for writing level files).
std::vector<std::uint8_t> deflateStream(std::span<const std::uint8_t> bytes, int level = 9);
