#include "random_mazes.hpp"

#include <map>

#include "carving.hpp"

Maze freshRandomMaze(std::int64_t side, std::int64_t seed) {
  return randomMaze(side, seed).maze;
}

const Maze& sharedRandomMaze(std::int64_t side) {
  static std::map<std::int64_t, Maze> made;
  auto found = made.find(side);
  if (found == made.end()) found = made.emplace(side, freshRandomMaze(side)).first;
  return found->second;
}
