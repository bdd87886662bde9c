#include "games.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "carving.hpp"
#include "level_file.hpp"
#include "level_path.hpp"
#include "random_source.hpp"
#include "standard_streams.hpp"

namespace {

Contest& theContest() {
  static Contest contest;
  return contest;
}

// A level file opened ahead: where it was found, and the file to read it from or the message its
// finding or opening gave.
struct OpenedAhead {
  LevelStart start;
  std::string path;
  Result<OpenedLevelFile> file;
};

// What openLevelsAhead opened, each taken when its level starts: the process's own, as its
// descriptors are.
std::vector<OpenedAhead> opened_ahead;

StartedGame randomGame(const RandomStart& start) {
  RandomLevel level = randomMaze(start.size, start.seed);
  std::string record = placementRecord(level.maze, level.placement);
  return {Game(std::move(level.maze), theContest().flag_digest), {}, std::move(record)};
}

Result<std::string> pathOf(const LevelStart& start) {
  return start.shipped ? findLevel(start.file, theContest().level_dir) : start.file;
}

Result<StartedGame> playable(Result<Level> level) {
  if (!level) return Failure{level.why()};
  return StartedGame{
      Game(std::move(level->maze), theContest().flag_digest), loadLine(level->header), {}};
}

std::optional<OpenedAhead> takeOpenedAhead(const LevelStart& start) {
  const auto found = std::find_if(opened_ahead.begin(), opened_ahead.end(), [&](const auto& o) {
    return o.start.file == start.file && o.start.shipped == start.shipped;
  });
  if (found == opened_ahead.end()) return std::nullopt;
  OpenedAhead taken = std::move(*found);
  opened_ahead.erase(found);
  return taken;
}

Result<Level> readOpenedAhead(const OpenedAhead& ahead, int stop_fd) {
  if (!ahead.file) return Failure{ahead.file.why()};
  Result<Level> level = readLevelFrom(*ahead.file, ahead.path, stop_fd);
  ::close(ahead.file->fd);
  return level;
}

Result<StartedGame> levelGame(const LevelStart& start, int stop_fd) {
  if (const std::optional<OpenedAhead> ahead = takeOpenedAhead(start))
    return playable(readOpenedAhead(*ahead, stop_fd));
  const Result<std::string> path = pathOf(start);
  if (!path) return Failure{path.why()};
  return playable(readLevelFile(*path, stop_fd));
}

// A level file opened ahead stays open while the game reads its player: not as a standard stream
// that was closed when the game started.
Result<OpenedLevelFile> keptClear(Result<OpenedLevelFile> file) {
  if (!file) return file;
  file->fd = aboveStandardStreams(file->fd);
  if (file->fd < 0)
    return Failure{"cannot keep the level file open: " + std::string(std::strerror(errno))};
  return file;
}

void openAhead(const LevelStart& start) {
  const Result<std::string> path = pathOf(start);
  if (!path)
    opened_ahead.push_back({start, {}, Failure{path.why()}});
  else
    opened_ahead.push_back({start, *path, keptClear(openLevelFile(*path))});
}

Result<StartedGame> makeGame(const GameStart& start, int stop_fd) {
  if (const auto* random = std::get_if<RandomStart>(&start)) return randomGame(*random);
  return levelGame(std::get<LevelStart>(start), stop_fd);
}

}  // namespace

void setContest(Contest contest) {
  theContest() = std::move(contest);
}

std::optional<GameStart> menuGame(std::string_view answer) {
  if (answer == "1") return RandomStart{3, clockSeed()};
  if (answer == "2") return RandomStart{5, clockSeed()};
  if (answer == "3") return LevelStart{"level1.lvl", true};
  if (answer == "4") return LevelStart{"level2.lvl", true};
  return std::nullopt;
}

StartedGame gameOn(Maze m) {
  LevelHeader header;
  header.rows = static_cast<std::uint32_t>(m.rows);
  header.cols = static_cast<std::uint32_t>(m.cols);
  header.flags = static_cast<std::uint32_t>(m.all_flags);
  return {Game(std::move(m), theContest().flag_digest), loadLine(header), {}};
}

void openLevelsAhead(const std::optional<GameStart>& first) {
  if (first) {
    if (const auto* level = std::get_if<LevelStart>(&*first)) openAhead(*level);
    return;
  }
  for (const std::string_view answer : {"3", "4"})
    openAhead(std::get<LevelStart>(*menuGame(answer)));
}

Result<StartedGame> startGame(const GameStart& start, int stop_fd) {
  Result<StartedGame> game = makeGame(start, stop_fd);
  // A run plays one game: the levels opened ahead for the others are closed, and a fault in the
  // game being played can read no other level's bytes.
  for (const OpenedAhead& other : std::exchange(opened_ahead, {}))
    if (other.file) ::close(other.file->fd);
  return game;
}
