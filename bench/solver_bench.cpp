// trapwalk-level solve's work: the search, the tree of the walk and its letters, on a random
// level, into a sink that only counts them. Flat per_cell from side to side is linear time.
#include <benchmark/benchmark.h>

#include "bench_sizes.hpp"
#include "random_mazes.hpp"
#include "solver.hpp"

namespace {

void BM_Solve(benchmark::State& state) {
  const std::int64_t side = state.range(0);
  const Maze& m = sharedRandomMaze(side);
  std::size_t letters = 0;
  for (auto _ : state) {
    letters = 0;
    const Result<WinningWalk> walk = planWalk(m);
    walk->play([&letters](std::string_view piece) { letters += piece.size(); });
    benchmark::DoNotOptimize(letters);
  }
  state.counters["steps_per_cell"] =
      static_cast<double>(letters) / static_cast<double>(side * side);
  countCells(state, side);
}
BENCHMARK(BM_Solve)->Apply(mazeSides)->Unit(benchmark::kMillisecond);

}  // namespace
