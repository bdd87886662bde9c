// Writes a random level file for the whole-run figures: make_level SIDE SEED PATH.
#include <cstdio>
#include <cstdlib>

#include "carving.hpp"
#include "level_file.hpp"
#include "quiet_maze.hpp"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_level SIDE SEED PATH\n");
    return 2;
  }
  const std::int64_t side = std::atoll(argv[1]);
  Maze m = [&] {
    const QuietStderr quiet;
    return randomMaze(side, std::atoll(argv[2]));
  }();
  const auto bytes = encodeLevel(m, static_cast<std::uint32_t>(m.all_flags));
  std::FILE* f = std::fopen(argv[3], "wb");
  if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) return 1;
  return std::fclose(f) == 0 ? 0 : 1;
}
