#include "games.hpp"

#include <utility>

#include "carving.hpp"
#include "level_file.hpp"
#include "level_path.hpp"
#include "random_source.hpp"

namespace {

StartedGame randomGame(const RandomStart& start) {
  RandomLevel level = randomMaze(start.size, start.seed);
  std::string record = placementRecord(level.maze, level.placement);
  return {Game(std::move(level.maze)), {}, std::move(record)};
}

Result<StartedGame> levelGame(const LevelStart& start, int stop_fd) {
  const Result<std::string> path = start.shipped ? findLevel(start.file) : start.file;
  if (!path) return Failure{path.why()};
  Result<Level> level = readLevelFile(*path, stop_fd);
  if (!level) return Failure{level.why()};
  return StartedGame{Game(std::move(level->maze)), loadLine(level->header), {}};
}

}  // namespace

std::optional<GameStart> menuGame(std::string_view answer) {
  if (answer == "1") return RandomStart{3, clockSeed()};
  if (answer == "2") return RandomStart{5, clockSeed()};
  if (answer == "3") return LevelStart{"level1.lvl", true};
  if (answer == "4") return LevelStart{"level2.lvl", true};
  return std::nullopt;
}

Result<StartedGame> startGame(const GameStart& start, int stop_fd) {
  if (const auto* random = std::get_if<RandomStart>(&start)) return randomGame(*random);
  return levelGame(std::get<LevelStart>(start), stop_fd);
}
