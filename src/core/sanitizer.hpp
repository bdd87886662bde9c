// Whether the build is one under AddressSanitizer (the tests'), whose shadow memory takes terabytes
// of address space, whose allocator reports instead of failing (a test of running out of memory,
// or of an address-space limit, cannot run under it), and whose runtime makes system calls of its
// own (the sandbox lets them through).
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define UNDER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNDER_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef UNDER_ADDRESS_SANITIZER
inline constexpr bool ADDRESS_SANITIZER = true;
#else
inline constexpr bool ADDRESS_SANITIZER = false;
#endif
