#include "bounded_inflate.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Compression method 8 (deflate) with a window of at most 32 KiB, no preset dictionary, and a
// check value that makes the two bytes a multiple of 31.
bool validStreamHeader(std::uint8_t cmf, std::uint8_t flg) {
  const bool deflate = (cmf & 0x0F) == 8 && (cmf >> 4) <= 7;
  const bool dictionary = (flg & 0x20) != 0;
  return deflate && !dictionary && (cmf * 256 + flg) % 31 == 0;
}

}  // namespace

BoundedInflater::BoundedInflater(ByteSource input) : input_(std::move(input)) {
  std::size_t got = input_(chunk_);
  if (got == 1) got += input_(std::span(chunk_).subspan(1));
  ended_ = true;
  if (got < 2 || !validStreamHeader(chunk_[0], chunk_[1])) {
    opened_ = Failure{"the data after the header is not a zlib stream"};
    return;
  }
  // With the header checked here, the deflate data that follows is inflated raw: the trailing
  // Adler-32 checksum, whose failure would be ignored anyway, is then neither computed nor read.
  if (inflateInit2(&stream_, -MAX_WBITS) != Z_OK) {
    opened_ = Failure{std::string("cannot start inflating: ") +
                      (stream_.msg ? stream_.msg : "out of memory")};
    return;
  }
  valid_ = true;
  ended_ = false;
  stream_.next_in = chunk_.data() + 2;
  stream_.avail_in = static_cast<uInt>(got - 2);
}

BoundedInflater::~BoundedInflater() {
  if (valid_) inflateEnd(&stream_);
}

std::size_t BoundedInflater::read(std::span<std::uint8_t> out) {
  std::size_t produced = 0;
  while (produced < out.size() && !ended_) {
    if (stream_.avail_in == 0) {
      stream_.next_in = chunk_.data();
      stream_.avail_in = static_cast<uInt>(input_(chunk_));
      if (stream_.avail_in == 0) break;  // the input ended inside the stream
    }
    const std::size_t room = std::min<std::size_t>(out.size() - produced, 1u << 30);
    stream_.next_out = out.data() + produced;
    stream_.avail_out = static_cast<uInt>(room);
    const int status = inflate(&stream_, Z_NO_FLUSH);
    produced += room - stream_.avail_out;
    // Z_BUF_ERROR with input left means no progress is possible; any other error, like the end
    // of the stream, ends it without being reported.
    const bool wantsInput = status == Z_OK || (status == Z_BUF_ERROR && stream_.avail_in == 0);
    if (!wantsInput) ended_ = true;
  }
  if (produced < out.size()) ended_ = true;
  return produced;
}
