// trapwalk-level render: the SVG picture of a random level, walls only and with everything
// (contents, the winning walk, flag numbers), written to a sink that only counts the bytes. The
// walk is solved once, outside the timing; `bytes_per_cell` is the size of the picture.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_sizes.hpp"
#include "random_mazes.hpp"
#include "render.hpp"
#include "solver.hpp"

namespace {

void renderBench(benchmark::State& state, bool everything) {
  const std::int64_t side = state.range(0);
  const Maze& m = sharedRandomMaze(side);
  RenderOptions options;
  const Result<WinningWalk> walk = planWalk(m);
  if (everything) {
    options.contents = true;
    options.walk = walkOf(*walk);
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    renderLevel(m, options, [&bytes](std::string_view piece) { bytes += piece.size(); });
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes_per_cell"] = static_cast<double>(bytes) / static_cast<double>(side * side);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  countCells(state, side);
}

void BM_RenderWalls(benchmark::State& state) {
  renderBench(state, false);
}
BENCHMARK(BM_RenderWalls)->Apply(mazeSides)->Unit(benchmark::kMillisecond);

void BM_RenderContentsAndSolution(benchmark::State& state) {
  renderBench(state, true);
}
BENCHMARK(BM_RenderContentsAndSolution)->Apply(mazeSides)->Unit(benchmark::kMillisecond);

}  // namespace
