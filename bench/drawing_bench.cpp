// The drawing, in bytes per second: once into a new text (String) and once into the buffer the
// game loop reuses from step to step (drawInto).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_sizes.hpp"
#include "carving.hpp"
#include "maze_drawing.hpp"
#include "random_mazes.hpp"

namespace {

void BM_String(benchmark::State& state) {
  const std::int64_t side = state.range(0);
  const Maze& m = sharedRandomMaze(side);
  for (auto _ : state) {
    std::string drawing = m.String();
    benchmark::DoNotOptimize(drawing.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * drawingSize(m)));
  countCells(state, side);
}
BENCHMARK(BM_String)->Apply(mazeSides)->Unit(benchmark::kMicrosecond);

void BM_DrawIntoReusedBuffer(benchmark::State& state) {
  const std::int64_t side = state.range(0);
  const Maze& m = sharedRandomMaze(side);
  std::vector<char> drawing(drawingSize(m));
  for (auto _ : state) {
    drawInto(m, drawing);
    benchmark::DoNotOptimize(drawing.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * drawingSize(m)));
  countCells(state, side);
}
BENCHMARK(BM_DrawIntoReusedBuffer)->Apply(mazeSides)->Unit(benchmark::kMicrosecond);

}  // namespace
