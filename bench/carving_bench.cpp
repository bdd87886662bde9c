// Carving a random maze, as the game does it but with a fixed seed, beside the plainest
// depth-first carve on the same generator; and carving plus placement.
#include <benchmark/benchmark.h>

#include "bench_sizes.hpp"
#include "carve_floor.hpp"
#include "carving.hpp"
#include "random_mazes.hpp"

namespace {

// The walled block is made outside the timing: both carves start from one.
template <typename Carve>
void timeCarving(benchmark::State& state, Carve carve) {
  const std::int64_t side = state.range(0);
  std::int64_t seed = 1;
  for (auto _ : state) {
    state.PauseTiming();
    Maze m = walledMaze(side, side);
    state.ResumeTiming();
    carve(m, seed++);
    benchmark::DoNotOptimize(m.cell[0][0]);
  }
  countCells(state, side);
}

void BM_Carve(benchmark::State& state) {
  timeCarving(state, [](Maze& m, std::int64_t seed) {
    RandomSource random(seed);
    const auto row = static_cast<std::int64_t>(random.below(static_cast<std::uint64_t>(m.rows)));
    const auto col = static_cast<std::int64_t>(random.below(static_cast<std::uint64_t>(m.cols)));
    carveFrom(m, random, row, col);
  });
}
BENCHMARK(BM_Carve)->Apply(mazeSides)->Unit(benchmark::kMillisecond);

void BM_CarveFloor(benchmark::State& state) {
  timeCarving(state, [](Maze& m, std::int64_t seed) {
    std::mt19937_64 engine(static_cast<std::uint64_t>(seed));
    carveFloor(m, engine, static_cast<std::int64_t>(engine() % static_cast<std::uint64_t>(m.rows)),
               static_cast<std::int64_t>(engine() % static_cast<std::uint64_t>(m.cols)));
  });
}
BENCHMARK(BM_CarveFloor)->Apply(mazeSides)->Unit(benchmark::kMillisecond);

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
