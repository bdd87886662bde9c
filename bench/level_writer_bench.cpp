// Compressing the level data of a random 4096 level, as trapwalk-level random and build write it,
// at the levels the choice of LEVEL_COMPRESSION weighed: libdeflate's, and zlib's, which wrote
// level files before. Each reports the size of the stream (`stream_bytes`) beside its time.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <vector>

#include "level_file.hpp"
#include "level_writer.hpp"
#include "random_mazes.hpp"

namespace {

const std::vector<std::uint8_t>& levelData() {
  static const std::vector<std::uint8_t> data = levelDataOf(sharedRandomMaze(4096));
  return data;
}

void BM_DeflateLibdeflate(benchmark::State& state) {
  const auto level = static_cast<int>(state.range(0));
  const std::vector<std::uint8_t>& data = levelData();
  std::size_t size = 0;
  for (auto _ : state) size = deflateStream(data, level).size();
  state.counters["stream_bytes"] = static_cast<double>(size);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
}
BENCHMARK(BM_DeflateLibdeflate)->DenseRange(1, 6)->Unit(benchmark::kMillisecond);

void BM_DeflateZlib(benchmark::State& state) {
  const auto level = static_cast<int>(state.range(0));
  const std::vector<std::uint8_t>& data = levelData();
  std::vector<std::uint8_t> out(compressBound(data.size()));
  uLongf size = 0;
  for (auto _ : state) {
    size = out.size();
    compress2(out.data(), &size, data.data(), data.size(), level);
  }
  state.counters["stream_bytes"] = static_cast<double>(size);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
}
BENCHMARK(BM_DeflateZlib)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond);

}  // namespace
