// Carving alone, as a whole process, for bench/big_mazes.sh to time beside the toolkit's
// commands:
//   carve_run game SIDE SEED    the game's carving of a SIDE x SIDE maze (its walk, no placement)
//   carve_run floor SIDE SEED   the plainest iterative depth-first carve on the same generator
// Both start from the same walled maze and write nothing.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string_view>

#include "carve_floor.hpp"
#include "carving.hpp"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: carve_run game|floor SIDE SEED\n");
    return 2;
  }
  const std::string_view which = argv[1];
  const std::int64_t side = std::atoll(argv[2]);
  const std::int64_t seed = std::atoll(argv[3]);
  Maze m = walledMaze(side, side);
  const auto n = static_cast<std::uint64_t>(side);
  if (which == "game") {
    RandomSource random(seed);
    const auto row = static_cast<std::int64_t>(random.below(n));
    carveFrom(m, random, row, static_cast<std::int64_t>(random.below(n)));
  } else {
    std::mt19937_64 engine(static_cast<std::uint64_t>(seed));
    const auto row = static_cast<std::int64_t>(engine() % n);
    carveFloor(m, engine, row, static_cast<std::int64_t>(engine() % n));
  }
  // The walls are read once, so that no compiler may leave the carving out.
  const volatile std::uint8_t corner = m.hor[side - 1][side - 1];
  return corner == 1 ? 1 : 0;
}
