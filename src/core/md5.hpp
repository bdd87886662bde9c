// MD5 digests, computed by Nettle.
#pragma once

#include <array>
#include <cstdint>
#include <span>

using Digest = std::array<std::uint8_t, 16>;

Digest md5(std::span<const std::uint8_t> bytes);
