#include "level_writer.hpp"

#include <libdeflate.h>

#include <memory>
#include <new>

#include "level_file.hpp"

namespace {

// Deflates bytes into a zlib stream after `before` bytes of room, which the caller fills.
std::vector<std::uint8_t> deflateAfter(std::size_t before, std::span<const std::uint8_t> bytes,
                                       int level) {
  const std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
      libdeflate_alloc_compressor(level), libdeflate_free_compressor);
  if (!compressor) throw std::bad_alloc();
  const std::size_t bound = libdeflate_zlib_compress_bound(compressor.get(), bytes.size());
  // Only the pages the stream reaches are touched: a bound that is mostly room costs no memory.
  const auto room = std::make_unique_for_overwrite<std::uint8_t[]>(before + bound);
  const std::size_t size = libdeflate_zlib_compress(compressor.get(), bytes.data(), bytes.size(),
                                                    room.get() + before, bound);
  return {room.get(), room.get() + before + size};
}

}  // namespace

std::vector<std::uint8_t> deflateStream(std::span<const std::uint8_t> bytes, int level) {
  return deflateAfter(0, bytes, level);
}

std::vector<std::uint8_t> encodeLevel(const Maze& m, std::uint32_t flags) {
  std::vector<std::uint8_t> file =
      deflateAfter(LEVEL_HEADER_SIZE, levelDataOf(m), LEVEL_COMPRESSION);
  std::fill_n(file.begin(), LEVEL_HEADER_SIZE, 0);
  auto put = [&](std::size_t at, std::uint64_t value) {
    for (int k = 0; k < 4; ++k) file[at + k] = static_cast<std::uint8_t>(value >> (8 * k));
  };
  put(20, static_cast<std::uint64_t>(m.cols));
  put(24, static_cast<std::uint64_t>(m.rows));
  put(28, flags);
  return file;
}
