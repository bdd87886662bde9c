// One step of the player, which must cost the same on any maze and allocate nothing beyond its
// message. Each benchmark steps through one opening near the middle of the maze and back.
#include <benchmark/benchmark.h>

#include <string_view>

#include "alloc_count.hpp"
#include "bench_sizes.hpp"
#include "game.hpp"
#include "random_mazes.hpp"

namespace {

// A maze with the player on a cell near the middle whose right side is open.
Maze withOpeningToTheRight(std::int64_t side, bool at_the_border = false) {
  Maze m = freshRandomMaze(side);
  const std::int64_t i = side / 2;
  std::int64_t j = 0;
  while (j + 1 < side && m.closedRight(i, j)) ++j;
  m.position_i = i;
  m.position_j = at_the_border ? 0 : j;
  m.cell[i][j + 1] = SPACE;
  // Never reached, so that a collected flag is always "you found a flag" and never the verdict.
  m.all_flags = -1;
  return m;
}

void reportSteps(benchmark::State& state, std::int64_t steps, std::uint64_t allocations) {
  state.SetItemsProcessed(steps);
  state.counters["allocs_per_step"] = static_cast<double>(allocations) / static_cast<double>(steps);
}

void BM_MoveThereAndBack(benchmark::State& state) {
  Game game(withOpeningToTheRight(state.range(0)));
  const std::uint64_t before = allocationCount();
  for (auto _ : state) {
    benchmark::DoNotOptimize(game.move("d"));
    benchmark::DoNotOptimize(game.move("a"));
  }
  reportSteps(state, 2 * state.iterations(), allocationCount() - before);
}
BENCHMARK(BM_MoveThereAndBack)->Apply(mazeSides);

// Every step right lands on a flag: the token is written, hashed and folded, and the message
// "you found a flag" made. Counted per flag step; the time includes the plain step back.
void BM_MoveOntoFlag(benchmark::State& state) {
  Game game(withOpeningToTheRight(state.range(0)));
  const Maze& m = game.maze();
  // The benchmark, not the game, puts the flag back each time: the rules would never.
  std::uint8_t& target = const_cast<std::uint8_t&>(m.cell[m.position_i][m.position_j + 1]);
  const std::uint64_t before = allocationCount();
  for (auto _ : state) {
    target = FLAG;
    benchmark::DoNotOptimize(game.move("d"));
    benchmark::DoNotOptimize(game.move("a"));
  }
  reportSteps(state, state.iterations(), allocationCount() - before);
}
BENCHMARK(BM_MoveOntoFlag)->Apply(mazeSides);

// A step left from the first column, which the border always refuses.
void BM_MoveRefused(benchmark::State& state) {
  Game game(withOpeningToTheRight(state.range(0), true));
  const std::uint64_t before = allocationCount();
  for (auto _ : state) benchmark::DoNotOptimize(game.move("a"));
  reportSteps(state, state.iterations(), allocationCount() - before);
}
BENCHMARK(BM_MoveRefused)->Apply(mazeSides);

}  // namespace
