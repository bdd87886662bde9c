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

class Inflater {
 public:
  Inflater() {
    if (inflateInit(&stream_) != Z_OK) throw std::bad_alloc();
  }
  ~Inflater() { inflateEnd(&stream_); }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  // Feeds one chunk of input, writing on from out[produced]; false once the stream has ended,
  // broken off or filled out.
  bool feed(std::span<std::uint8_t> input, std::span<std::uint8_t> out, std::size_t& produced) {
    stream_.next_in = input.data();
    stream_.avail_in = static_cast<uInt>(input.size());
    while (produced < out.size()) {
      const std::size_t room = std::min<std::size_t>(out.size() - produced, 1u << 30);
      stream_.next_out = out.data() + produced;
      stream_.avail_out = static_cast<uInt>(room);
      const int status = inflate(&stream_, Z_NO_FLUSH);
      produced += room - stream_.avail_out;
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

InflateResult inflateBounded(const ByteSource& input, std::span<std::uint8_t> out) {
  InflateResult result;
  std::array<std::uint8_t, CHUNK> chunk;
  std::size_t got = input(chunk);
  if (got == 1) got += input(std::span(chunk).subspan(1));
  if (got < 2 || !validStreamHeader(chunk[0], chunk[1])) return result;
  result.stream_header_valid = true;
  if (out.empty()) return result;
  Inflater inflater;
  while (got > 0 && inflater.feed(std::span(chunk).first(got), out, result.produced))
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
