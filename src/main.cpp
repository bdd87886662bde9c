#include "main.hpp"

#include <unistd.h>

#include <csignal>
#include <new>
#include <string>

#include "carving.hpp"
#include "game.hpp"
#include "level_file.hpp"
#include "maze.hpp"
#include "menu.hpp"
#include "random_source.hpp"

void generateLevel(std::int64_t size) {
  d = randomMaze(size, clockSeed());
}

void play_random_game(Console& io, std::int64_t size) {
  generateLevel(size);
  start(io);
}

void load(Console& io, const std::string& filename) {
  LevelLoad level = readLevelFile(filename);
  if (!level.maze) Console::fail(level.error, 2);
  const LevelHeader& h = level.header;
  io.write(std::to_string(h.rows) + " " + std::to_string(h.cols) + " " + std::to_string(h.flags) +
           "\n");
  d = std::move(level.maze);
}

namespace {

std::string countLine(const Maze& m) {
  return "Current flags count: " + std::to_string(m.flags) + "/" + std::to_string(m.all_flags) +
         "\n";
}

constexpr std::string_view STEP_PROMPT = "Enter where to go (w, a, s, d): ";

}  // namespace

void start(Console& io) {
  Maze& m = *d;
  m.cell[0][0] = PLAYER;
  std::string drawing;
  m.drawInto(drawing);
  io.write({drawing, "\n", countLine(m), STEP_PROMPT});
  for (;;) {
    const std::string step = io.readTrimmed();
    const MoveResult result = m.move(step);
    if (result.err == BOOM || result.err == LAST_FLAG) {
      io.write({"The Game is over: ", *result.err, " ", result.msg, "\n"});
      return;
    }
    m.drawInto(drawing);
    if (result.err)
      io.write({"Sorry, ", *result.err, ". ", result.msg, "\n", drawing, "\n", countLine(m),
                STEP_PROMPT});
    else
      io.write(
          {"You went ", step, ". ", result.msg, "\n", drawing, "\n", countLine(m), STEP_PROMPT});
  }
}

int main() {
  // A closed console must end the run through a failed write, not kill it mid-record; and a
  // closed standard error must not stop the game at all.
  std::signal(SIGPIPE, SIG_IGN);
  Console io(STDIN_FILENO, STDOUT_FILENO);
  try {
    screen_enter(io);
  } catch (const std::bad_alloc&) {
    // A line can be as long as the input is: an endless one ends here, with a message, instead
    // of in an abort.
    Console::fail("out of memory", 1);
  }
  return 0;
}
