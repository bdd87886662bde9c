// Inflating one zlib stream, never producing or reading more than the caller asks for.
#pragma once

#include <zlib.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "result.hpp"

// Fills a buffer with up to its size in bytes of compressed input; returns how many, 0 once the
// input has ended (or failed: whatever came before stays usable).
using ByteSource = std::function<std::size_t(std::span<std::uint8_t> buffer)>;

// The zlib stream that a source delivers, read as its inflated bytes, a buffer at a time. Input
// is read only as far as the bytes asked for need, so a stream that would inflate to gigabytes
// costs no more than what the caller reads of it.
class BoundedInflater {
 public:
  // Reads the first input, to check the stream header.
  explicit BoundedInflater(ByteSource input);
  ~BoundedInflater();
  BoundedInflater(const BoundedInflater&) = delete;
  BoundedInflater& operator=(const BoundedInflater&) = delete;

  // Done when the stream is open; else why nothing can be read: the input does not begin with a
  // valid zlib stream header, or the inflater could not start.
  const Result<Done>& opened() const { return opened_; }

  // Fills out with the next inflated bytes and returns how many it wrote: fewer than out.size()
  // only once the stream has ended or broken off. Damaged or truncated data and a wrong or
  // missing checksum end the stream without an error: what came before stays usable.
  std::size_t read(std::span<std::uint8_t> out);

 private:
  static constexpr std::size_t CHUNK = 64 * 1024;

  ByteSource input_;
  std::array<std::uint8_t, CHUNK> chunk_;
  z_stream stream_{};
  bool valid_ = false;
  Result<Done> opened_ = Done{};
  bool ended_ = false;
};
