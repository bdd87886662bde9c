#include "main.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <csignal>
#include <memory>
#include <new>
#include <string>

#include "carving.hpp"
#include "game.hpp"
#include "huge_pages.hpp"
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

constexpr std::string_view COUNT_LINE = "Current flags count: ";

// Room for the count line with two signed 64-bit numbers.
using CountLineBuffer = std::array<char, COUNT_LINE.size() + 2 * 20 + 2>;

// "Current flags count: flags/all_flags\n", written into buffer: it goes out with every step, so
// it is made without allocating.
std::string_view countLine(const Maze& m, CountLineBuffer& buffer) {
  char* const end = buffer.data() + buffer.size();
  char* at = std::copy(COUNT_LINE.begin(), COUNT_LINE.end(), buffer.data());
  at = std::to_chars(at, end, m.flags).ptr;
  *at++ = '/';
  at = std::to_chars(at, end, m.all_flags).ptr;
  *at++ = '\n';
  return {buffer.data(), static_cast<std::size_t>(at - buffer.data())};
}

constexpr std::string_view STEP_PROMPT = "Enter where to go (w, a, s, d): ";

}  // namespace

void start(Console& io) {
  Maze& m = *d;
  m.cell[0][0] = PLAYER;
  // Sized once for the whole game: every drawing of this maze has the same length.
  const std::size_t size = m.drawingSize();
  const auto buffer = std::make_unique_for_overwrite<char[]>(size);
  preferHugePages(buffer.get(), size);
  const std::string_view drawing(buffer.get(), size);
  m.drawInto({buffer.get(), size});
  CountLineBuffer count;
  io.write({drawing, "\n", countLine(m, count), STEP_PROMPT});
  for (;;) {
    const std::string step = io.readTrimmed();
    const MoveResult result = m.move(step);
    if (result.err == BOOM || result.err == LAST_FLAG) {
      io.write({"The Game is over: ", *result.err, " ", result.msg, "\n"});
      return;
    }
    m.drawInto({buffer.get(), size});
    if (result.err)
      io.write({"Sorry, ", *result.err, ". ", result.msg, "\n", drawing, "\n", countLine(m, count),
                STEP_PROMPT});
    else
      io.write({"You went ", step, ". ", result.msg, "\n", drawing, "\n", countLine(m, count),
                STEP_PROMPT});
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
