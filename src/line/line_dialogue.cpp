#include "line_dialogue.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <memory>
#include <span>
#include <utility>

#include "carving.hpp"
#include "diag_log.hpp"
#include "huge_pages.hpp"
#include "level_file.hpp"
#include "level_path.hpp"
#include "random_source.hpp"
#include "texts.hpp"

std::string read_option(Console& io) {
  std::string answer = io.readTrimmed();
  // No screen accepts the empty answer, so an over-long one is invalid whatever it starts with.
  if (io.lastLineCut()) answer.clear();
  return answer;
}

void screen_enter(Console& io) {
  for (;;) {
    io.write(START_BANNER);
    const std::string answer = read_option(io);
    if (answer == "N") return io.write(BYE);
    if (answer == "y") return screen_game_choose(io);
    io.write(INVALID_ANSWER);
  }
}

void screen_game_choose(Console& io) {
  for (;;) {
    io.write(GAME_MENU);
    const std::string choice = read_option(io);
    if (choice == "1") return play_random_game(io, 3, clockSeed());
    if (choice == "2") return play_random_game(io, 5, clockSeed());
    if (choice == "3") return playLevelFile(io, findLevel("level1.lvl"));
    if (choice == "4") return playLevelFile(io, findLevel("level2.lvl"));
    io.write(INVALID_ANSWER);
  }
}

void play_random_game(Console& io, std::int64_t size, std::int64_t seed) {
  RandomLevel level = randomMaze(size, seed);
  logRecord(placementRecord(level.placement));
  Game game(std::move(level.maze));
  start(io, game);
}

void playLevelFile(Console& io, const std::string& filename) {
  Result<Level> level = readLevelFile(filename);
  if (!level) Console::fail(level.why(), 2);
  io.write({loadLine(level->header), "\n"});
  Game game(std::move(level->maze));
  start(io, game);
}

namespace {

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

// The drawing goes out in pieces of about this many bytes: a large maze's drawing is written
// from one reused piece instead of a buffer as large as the whole drawing.
constexpr std::size_t PIECE = 256 * 1024;

// Writes the maze's drawing between other texts, drawn piece by piece, each piece whole lines: a
// maze that fits one piece goes out with the texts around it in one write.
class PiecewiseDrawing {
 public:
  explicit PiecewiseDrawing(const Maze& m)
      : maze_(m),
        lines_per_piece_(std::clamp<std::size_t>(PIECE / m.lineSize(), 1, m.lineCount())),
        size_(lines_per_piece_ * m.lineSize()),
        buffer_(std::make_unique_for_overwrite<char[]>(size_)) {
    preferHugePages(buffer_.get(), size_);
  }

  void writeBetween(Console& io, std::initializer_list<std::string_view> before,
                    std::span<const std::string_view> after) const {
    std::array<std::string_view, Console::MAX_PIECES> parts;
    std::size_t count = 0;
    for (const std::string_view part : before) parts[count++] = part;
    for (std::size_t line = 0; line < maze_.lineCount();) {
      const std::size_t lines = std::min(lines_per_piece_, maze_.lineCount() - line);
      char* at = buffer_.get();
      for (std::size_t k = 0; k < lines; ++k) at = maze_.drawLine(line + k, at);
      line += lines;
      parts[count++] = {buffer_.get(), static_cast<std::size_t>(at - buffer_.get())};
      if (line == maze_.lineCount())
        for (const std::string_view part : after) parts[count++] = part;
      io.write(std::span(parts.data(), std::exchange(count, 0)));
    }
  }

 private:
  const Maze& maze_;
  std::size_t lines_per_piece_;
  std::size_t size_;
  std::unique_ptr<char[]> buffer_;
};

}  // namespace

void start(Console& io, Game& game) {
  const Maze& m = game.maze();
  const PiecewiseDrawing drawing(m);
  CountLineBuffer count;
  const std::string_view first_after[] = {"\n", countLine(m, count), STEP_PROMPT};
  drawing.writeBetween(io, {}, first_after);
  for (;;) {
    const std::string step = io.readTrimmed();
    // An over-long line names no direction, whatever it starts with; its echo is cut.
    const MoveResult result = io.lastLineCut() ? game.stay() : game.move(step);
    if (result.endsGame())
      return io.write({"The Game is over: ", result.err, " ", result.msg, "\n"});
    const std::string_view after[] = {"\n", countLine(m, count), STEP_PROMPT};
    if (result.outcome == Outcome::Refused)
      drawing.writeBetween(io, {"Sorry, ", result.err, ". ", result.msg, "\n"}, after);
    else
      drawing.writeBetween(io, {"You went ", step, ". ", result.msg, "\n"}, after);
  }
}
