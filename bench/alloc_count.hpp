// Counts heap allocations made by this benchmark binary, so a benchmark can report how many an
// operation makes. Replaces the global operator new; only the benchmarks and the test that a step
// allocates nothing link it.
#pragma once

#include <cstdint>

std::uint64_t allocationCount();
