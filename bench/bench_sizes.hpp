// The maze sides every benchmark runs at, and the per-cell figure that shows linear scaling.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

inline void mazeSides(benchmark::internal::Benchmark* b) {
  for (std::int64_t side : {5, 64, 512, 4096}) b->Arg(side);
}

// Reports time per cell ("per_cell"): linear work keeps it flat from side to side.
inline void countCells(benchmark::State& state, std::int64_t side) {
  const auto cells = static_cast<double>(side * side);
  state.counters["per_cell"] = benchmark::Counter(
      cells, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
