// Loading a level, from a file and from memory, beside what zlib alone needs for the same
// stream: inflating it into one buffer and one pass over the three planes.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_sizes.hpp"
#include "level_file.hpp"
#include "quiet_maze.hpp"

namespace {

// The level file of the benchmarks' random maze of this side, encoded once.
const std::vector<std::uint8_t>& levelBytes(std::int64_t side) {
  static std::map<std::int64_t, std::vector<std::uint8_t>> made;
  auto found = made.find(side);
  if (found == made.end()) {
    const Maze& m = quietRandomMaze(side);
    found = made.emplace(side, encodeLevel(m, static_cast<std::uint32_t>(m.all_flags))).first;
  }
  return found->second;
}

std::string levelPath(std::int64_t side) {
  const std::string path = "/tmp/trapwalk-bench-" + std::to_string(side) + ".lvl";
  const std::vector<std::uint8_t>& bytes = levelBytes(side);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return path;
}

void reportLevel(benchmark::State& state, std::int64_t side) {
  state.SetBytesProcessed(state.iterations() * 3 * side * side);
  countCells(state, side);
}

void BM_LoadLevelFromMemory(benchmark::State& state) {
  const std::int64_t side = state.range(0);
  const std::vector<std::uint8_t>& bytes = levelBytes(side);
  for (auto _ : state) {
    LevelLoad load = readLevelBytes(bytes, "bench.lvl");
    if (!load.maze) state.SkipWithError(load.error.c_str());
    benchmark::DoNotOptimize(load.maze);
  }
  reportLevel(state, side);
}
BENCHMARK(BM_LoadLevelFromMemory)->Apply(mazeSides)->Unit(benchmark::kMillisecond);

void BM_LoadLevelFromFile(benchmark::State& state) {
  const std::int64_t side = state.range(0);
  const std::string path = levelPath(side);
  for (auto _ : state) {
    LevelLoad load = readLevelFile(path);
    if (!load.maze) state.SkipWithError(load.error.c_str());
    benchmark::DoNotOptimize(load.maze);
  }
  std::remove(path.c_str());
  reportLevel(state, side);
}
BENCHMARK(BM_LoadLevelFromFile)->Apply(mazeSides)->Unit(benchmark::kMillisecond);

// The yardstick: zlib inflates the stream into one buffer of 3 n^2 bytes, then one pass reads
// the three planes. Loading must stay within 1.3 times this.
void BM_ZlibAloneInflateAndOnePass(benchmark::State& state) {
  const std::int64_t side = state.range(0);
  const std::vector<std::uint8_t>& bytes = levelBytes(side);
  const auto size = static_cast<std::size_t>(3 * side * side);
  for (auto _ : state) {
    const auto data = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    z_stream z{};
    inflateInit(&z);
    z.next_in = const_cast<std::uint8_t*>(bytes.data() + LEVEL_HEADER_SIZE);
    z.avail_in = static_cast<uInt>(bytes.size() - LEVEL_HEADER_SIZE);
    z.next_out = data.get();
    z.avail_out = static_cast<uInt>(size);
    inflate(&z, Z_FINISH);
    inflateEnd(&z);
    std::size_t walls = 0;
    for (std::size_t k = 0; k < size; ++k) walls += data[k] == HOR_WALL || data[k] == VER_WALL;
    benchmark::DoNotOptimize(walls);
  }
  reportLevel(state, side);
}
BENCHMARK(BM_ZlibAloneInflateAndOnePass)->Apply(mazeSides)->Unit(benchmark::kMillisecond);

}  // namespace
