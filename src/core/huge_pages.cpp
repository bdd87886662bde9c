#include "huge_pages.hpp"

#include <sys/mman.h>

#include <cstdint>

void preferHugePages(void* start, std::size_t size) {
  constexpr std::uintptr_t HUGE_PAGE = 2 * 1024 * 1024;
  const auto begin = reinterpret_cast<std::uintptr_t>(start);
  const std::uintptr_t first = (begin + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
  const std::uintptr_t last = (begin + size) & ~(HUGE_PAGE - 1);
  if (last <= first) return;
  ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}
