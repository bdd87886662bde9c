#include "quiet_maze.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <map>

#include "carving.hpp"

QuietStderr::QuietStderr() : saved_(::dup(STDERR_FILENO)) {
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ::dup2(null, STDERR_FILENO);
  ::close(null);
}

QuietStderr::~QuietStderr() {
  ::dup2(saved_, STDERR_FILENO);
  ::close(saved_);
}

Maze freshQuietMaze(std::int64_t side, std::int64_t seed) {
  const QuietStderr quiet;
  return randomMaze(side, seed);
}

const Maze& quietRandomMaze(std::int64_t side) {
  static std::map<std::int64_t, Maze> made;
  auto found = made.find(side);
  if (found == made.end()) found = made.emplace(side, freshQuietMaze(side)).first;
  return found->second;
}
