#include "bounded_inflate.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "level_fixtures.hpp"

namespace {

// A source over bytes that counts how many it has handed out.
ByteSource counted(const Bytes& bytes, std::size_t& handed) {
  return [&bytes, &handed](std::span<std::uint8_t> buffer) {
    const std::size_t n = std::min(buffer.size(), bytes.size() - handed);
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(handed), n, buffer.begin());
    handed += n;
    return n;
  };
}

TEST(BoundedInflateTest, StopsAtTheLimitAndReadsNoFurther) {
  const Bytes stream = streamWithZeros(Bytes(10, 7), 1ull << 30);
  std::size_t handed = 0;
  const ByteSource source = counted(stream, handed);
  // Filled with a byte the stream never yields, so that every byte checked was written by it.
  Bytes out(1000, 0xAA);
  BoundedInflater inflater(source);
  EXPECT_TRUE(inflater.opened()) << inflater.opened().why();
  EXPECT_EQ(inflater.read(out), 1000u);
  EXPECT_EQ(out[9], 7);
  EXPECT_EQ(out[10], 0);
  EXPECT_EQ(out[999], 0);
  EXPECT_LT(handed, 200'000u) << "read " << handed << " of " << stream.size() << " bytes";
}

// What does not begin with a zlib stream header is refused before anything is inflated.
TEST(BoundedInflateTest, AnythingButAZlibStreamHeaderIsRefused) {
  const Bytes cases[] = {{}, {0x78}, {0x78, 0x9d}, {0x1f, 0x8b, 8, 0}, {0x78, 0xbb, 0, 0, 0, 1}};
  for (const Bytes& input : cases) {
    std::size_t handed = 0;
    BoundedInflater inflater(counted(input, handed));
    ASSERT_FALSE(inflater.opened()) << input.size() << " bytes";
    EXPECT_EQ(inflater.opened().why(), "the data after the header is not a zlib stream");
    Bytes out(4, 0xAA);
    EXPECT_EQ(inflater.read(out), 0u);
  }
}

}  // namespace
