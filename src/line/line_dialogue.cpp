#include "line_dialogue.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <utility>

#include "count_line.hpp"
#include "exit_status.hpp"
#include "huge_pages.hpp"
#include "texts.hpp"

int playLineDialogue(Console& io, const std::optional<GameStart>& first) {
  return io.finish(first ? playGame(io, *first) : askToPlay(io));
}

Reply readAnswer(Console& io) {
  Reply answer = io.readTrimmed();
  // No screen accepts the empty answer, so an over-long one is invalid whatever it starts with.
  if (std::string* line = std::get_if<std::string>(&answer); line && io.lastLineCut())
    line->clear();
  return answer;
}

int askToPlay(Console& io) {
  for (;;) {
    io.write(START_BANNER);
    const Reply reply = readAnswer(io);
    if (const NoLine* none = std::get_if<NoLine>(&reply)) return io.endWithout(*none);
    const std::string& answer = std::get<std::string>(reply);
    if (answer == "N") {
      io.gameRecord().ended(Ending::Declined);
      io.write(BYE);
      return EXIT_DONE;
    }
    if (answer == "y") return chooseGame(io);
    io.write(INVALID_ANSWER);
  }
}

int chooseGame(Console& io) {
  for (;;) {
    io.write(GAME_MENU);
    const Reply reply = readAnswer(io);
    if (const NoLine* none = std::get_if<NoLine>(&reply)) return io.endWithout(*none);
    if (const auto start = menuGame(std::get<std::string>(reply))) return playGame(io, *start);
    io.write(INVALID_ANSWER);
  }
}

int playGame(Console& io, const GameStart& start) {
  io.gameRecord().started(start);
  Result<StartedGame> started = startGame(start, io.stopFd());
  if (!started) {
    // A stop ends the wait for a level that is slow to come, such as a named pipe's writer, as it
    // ends the wait for a line.
    if (io.stopAsked()) return io.endWithout(NoLine::Stopped);
    io.gameRecord().ended(Ending::RefusedLevel);
    io.complain(started.why());
    return EXIT_FAILED;
  }
  if (!started->record.empty()) io.record(started->record);
  if (!started->load_line.empty()) io.write({started->load_line, "\n"});
  return runGameLoop(io, started->game);
}

namespace {

// The drawing goes out in pieces of about this many bytes: a large maze's drawing is written
// from one reused piece instead of a buffer as large as the whole drawing.
constexpr std::size_t PIECE = 256 * 1024;

// Writes the maze's drawing between other texts, drawn piece by piece, each piece whole lines: a
// maze that fits one piece goes out with the texts around it in one write. That piece is drawn
// once and kept: walls never change and a cell shows only whether the player is on it, so after a
// step only the cell lines of the rows it touched are drawn again. A served game then writes two
// lines of a step's drawing instead of all of them, and reads two rows of the maze.
class PiecewiseDrawing {
 public:
  explicit PiecewiseDrawing(const Maze& m)
      : maze_(m),
        lines_per_piece_(std::clamp<std::size_t>(PIECE / m.lineSize(), 1, m.lineCount())),
        size_(lines_per_piece_ * m.lineSize()),
        buffer_(std::make_unique_for_overwrite<char[]>(size_)) {
    preferHugePages(buffer_.get(), size_);
    if (kept()) drawLines(0, maze_.lineCount());
  }

  // The rows whose cells a step may have changed: where the player was and where the player is.
  void changed(std::int64_t from, std::int64_t to) {
    if (!kept()) return;
    for (const std::int64_t row : {from, to}) {
      const std::size_t line = 2 * static_cast<std::size_t>(row) + 1;
      maze_.drawLine(line, buffer_.get() + line * maze_.lineSize());
    }
  }

  void writeBetween(Console& io, std::initializer_list<std::string_view> before,
                    std::span<const std::string_view> after) {
    std::array<std::string_view, Console::MAX_PIECES> parts;
    std::size_t count = 0;
    for (const std::string_view part : before) parts[count++] = part;
    for (std::size_t line = 0; line < maze_.lineCount();) {
      const std::size_t lines = std::min(lines_per_piece_, maze_.lineCount() - line);
      if (!kept()) drawLines(line, lines);
      line += lines;
      parts[count++] = {buffer_.get(), lines * maze_.lineSize()};
      if (line == maze_.lineCount())
        for (const std::string_view part : after) parts[count++] = part;
      io.write(std::span(parts.data(), std::exchange(count, 0)));
    }
  }

 private:
  bool kept() const { return lines_per_piece_ == maze_.lineCount(); }

  // Draws lines [first, first + lines) of the maze at the start of the piece.
  void drawLines(std::size_t first, std::size_t lines) {
    char* at = buffer_.get();
    for (std::size_t k = 0; k < lines; ++k) at = maze_.drawLine(first + k, at);
  }

  const Maze& maze_;
  std::size_t lines_per_piece_;
  std::size_t size_;
  std::unique_ptr<char[]> buffer_;
};

}  // namespace

int runGameLoop(Console& io, Game& game) {
  const Maze& m = game.maze();
  PiecewiseDrawing drawing(m);
  CountLineBuffer count;
  const std::string_view first_after[] = {"\n", countLine(m, count), STEP_PROMPT};
  drawing.writeBetween(io, {}, first_after);
  for (;;) {
    const Reply reply = io.readTrimmed();
    if (const NoLine* none = std::get_if<NoLine>(&reply)) {
      io.gameRecord().tally(game);
      return io.endWithout(*none);
    }
    const std::string& step = std::get<std::string>(reply);
    const std::int64_t from = m.position_i;
    // An over-long line names no direction, whatever it starts with; its echo is cut.
    const MoveResult result = io.lastLineCut() ? game.stay() : game.move(step);
    if (result.endsGame()) {
      io.gameRecord().tally(game);
      io.write({GAME_OVER, result.headline, " ", result.message, "\n"});
      return EXIT_DONE;
    }
    drawing.changed(from, m.position_i);
    const std::string_view after[] = {"\n", countLine(m, count), STEP_PROMPT};
    if (result.outcome == Outcome::Refused)
      drawing.writeBetween(io, {SORRY, result.headline, ". ", result.message, "\n"}, after);
    else
      drawing.writeBetween(io, {WENT, step, ". ", result.message, "\n"}, after);
  }
}
