/*
 * Hashes the whole span in one pass through Nettle's init, update and digest calls.
 */
#include "md5.hpp"

#include <nettle/md5.h>

Digest md5(std::span<const std::uint8_t> bytes) {
  md5_ctx ctx;
  md5_init(&ctx);
  md5_update(&ctx, bytes.size(), bytes.data());
  Digest out;
  md5_digest(&ctx, out.size(), out.data());
  return out;
}
