// Carving plus placement of a random maze, as the game does it but with a fixed seed.
#include <benchmark/benchmark.h>

#include "bench_sizes.hpp"
#include "carving.hpp"
#include "random_mazes.hpp"

namespace {

void BM_CarveAndPlace(benchmark::State& state) {
  const std::int64_t side = state.range(0);
  std::int64_t seed = 1;
  for (auto _ : state) {
    RandomLevel level = randomMaze(side, seed++);
    benchmark::DoNotOptimize(level.maze.all_flags);
  }
  countCells(state, side);
}
BENCHMARK(BM_CarveAndPlace)->Apply(mazeSides)->Unit(benchmark::kMillisecond);

}  // namespace
