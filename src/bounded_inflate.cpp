#include "bounded_inflate.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace {

constexpr std::size_t CHUNK = 64 * 1024;

// Compression method 8 (deflate) with a window of at most 32 KiB, no preset dictionary, and a
// check value that makes the two bytes a multiple of 31.
bool validStreamHeader(std::uint8_t cmf, std::uint8_t flg) {
  const bool deflate = (cmf & 0x0F) == 8 && (cmf >> 4) <= 7;
  const bool dictionary = (flg & 0x20) != 0;
  return deflate && !dictionary && (cmf * 256 + flg) % 31 == 0;
}

// Grows out by at most a doubling, never past limit, so memory follows what the stream yields
// rather than what a header claims.
void makeRoom(std::vector<std::uint8_t>& out, std::size_t limit) {
  if (out.size() < out.capacity()) return;
  out.reserve(std::min(limit, std::max<std::size_t>(CHUNK, 2 * out.capacity())));
}

class Inflater {
 public:
  Inflater() {
    if (inflateInit(&stream_) != Z_OK) throw std::bad_alloc();
  }
  ~Inflater() { inflateEnd(&stream_); }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  // Feeds one chunk of input; false once the stream has ended, broken off or filled out.
  bool feed(std::span<std::uint8_t> input, std::vector<std::uint8_t>& out, std::size_t limit) {
    stream_.next_in = input.data();
    stream_.avail_in = static_cast<uInt>(input.size());
    while (out.size() < limit) {
      makeRoom(out, limit);
      const std::size_t before = out.size();
      const std::size_t room = std::min(out.capacity(), limit) - before;
      out.resize(before + room);
      stream_.next_out = out.data() + before;
      stream_.avail_out = static_cast<uInt>(std::min<std::size_t>(room, 1u << 30));
      const int status = inflate(&stream_, Z_NO_FLUSH);
      out.resize(out.size() - stream_.avail_out);
      if (status == Z_BUF_ERROR ||
          (status == Z_OK && stream_.avail_in == 0 && stream_.avail_out != 0))
        return true;                     // wants more input
      if (status != Z_OK) return false;  // the end of the stream, or an error we do not report
    }
    return false;
  }

 private:
  z_stream stream_{};
};

}  // namespace

InflateResult inflateBounded(const ByteSource& input, std::size_t limit) {
  InflateResult result;
  std::array<std::uint8_t, CHUNK> chunk;
  std::size_t got = input(chunk);
  if (got == 1) got += input(std::span(chunk).subspan(1));
  if (got < 2 || !validStreamHeader(chunk[0], chunk[1])) return result;
  result.stream_header_valid = true;
  if (limit == 0) return result;
  Inflater inflater;
  while (got > 0 && inflater.feed(std::span(chunk).first(got), result.data, limit))
    got = input(chunk);
  return result;
}

std::vector<std::uint8_t> deflateStream(std::span<const std::uint8_t> bytes, int level) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::vector<std::uint8_t> out(size);
  if (compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), level) != Z_OK)
    throw std::runtime_error("compress2 failed");
  out.resize(size);
  return out;
}
