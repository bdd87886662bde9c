// Loading a level, from a file and from memory, beside what zlib alone needs for the same
// stream: inflating it into one buffer and one pass over the three planes.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_sizes.hpp"
#include "level_file.hpp"
#include "level_writer.hpp"
#include "random_mazes.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Level files of random mazes of this side, made once: as many as take about 4 MiB of level
// data, at most 256. A game loads a level once; loading one small level again and again would
// let the branch predictor learn its stream by heart and flatter the small sides.
const std::vector<Bytes>& levelSet(std::int64_t side) {
  static std::map<std::int64_t, std::vector<Bytes>> made;
  auto found = made.find(side);
  if (found != made.end()) return found->second;
  std::vector<Bytes>& levels = made[side];
  const std::int64_t count = std::clamp<std::int64_t>((4 << 20) / (3 * side * side), 1, 256);
  for (std::int64_t seed = 1; seed <= count; ++seed) {
    const Maze m = freshRandomMaze(side, seed);
    levels.push_back(encodeLevel(m, static_cast<std::uint32_t>(m.all_flags)));
  }
  return levels;
}

std::vector<std::string> levelPaths(std::int64_t side) {
  std::vector<std::string> paths;
  for (const Bytes& bytes : levelSet(side)) {
    paths.push_back("/tmp/trapwalk-bench-" + std::to_string(side) + "-" +
                    std::to_string(paths.size()) + ".lvl");
    std::FILE* f = std::fopen(paths.back().c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  return paths;
}

void reportLevel(benchmark::State& state, std::int64_t side) {
  state.SetBytesProcessed(state.iterations() * 3 * side * side);
  countCells(state, side);
}

void BM_LoadLevelFromMemory(benchmark::State& state) {
  const std::int64_t side = state.range(0);
  const std::vector<Bytes>& levels = levelSet(side);
  std::size_t next = 0;
  for (auto _ : state) {
    Result<Level> load = readLevelBytes(levels[next++ % levels.size()], "bench.lvl");
    if (!load) state.SkipWithError(load.why().c_str());
    benchmark::DoNotOptimize(load);
  }
  reportLevel(state, side);
}
BENCHMARK(BM_LoadLevelFromMemory)->Apply(mazeSides)->Unit(benchmark::kMillisecond);

void BM_LoadLevelFromFile(benchmark::State& state) {
  const std::int64_t side = state.range(0);
  const std::vector<std::string> paths = levelPaths(side);
  std::size_t next = 0;
  for (auto _ : state) {
    Result<Level> load = readLevelFile(paths[next++ % paths.size()]);
    if (!load) state.SkipWithError(load.why().c_str());
    benchmark::DoNotOptimize(load);
  }
  for (const std::string& path : paths) std::remove(path.c_str());
  reportLevel(state, side);
}
BENCHMARK(BM_LoadLevelFromFile)->Apply(mazeSides)->Unit(benchmark::kMillisecond);

// The yardstick: zlib inflates the stream into one buffer of 3 n^2 bytes, then one pass reads
// the three planes. Loading must stay within 1.3 times this.
void BM_ZlibAloneInflateAndOnePass(benchmark::State& state) {
  const std::int64_t side = state.range(0);
  const std::vector<Bytes>& levels = levelSet(side);
  const auto size = static_cast<std::size_t>(3 * side * side);
  std::size_t next = 0;
  for (auto _ : state) {
    const Bytes& bytes = levels[next++ % levels.size()];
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
