// Carving plus placement of a random maze, as generateLevel does it but with a fixed seed.
#include <benchmark/benchmark.h>

#include "bench_sizes.hpp"
#include "carving.hpp"
#include "quiet_maze.hpp"

namespace {

void BM_CarveAndPlace(benchmark::State& state) {
  const std::int64_t side = state.range(0);
  std::int64_t seed = 1;
  {
    const QuietStderr quiet;
    for (auto _ : state) {
      Maze m = randomMaze(side, seed++);
      benchmark::DoNotOptimize(m.all_flags);
    }
  }
  countCells(state, side);
}
BENCHMARK(BM_CarveAndPlace)->Apply(mazeSides)->Unit(benchmark::kMillisecond);

}  // namespace
