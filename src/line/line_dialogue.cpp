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
#include "maze_drawing.hpp"
#include "player_texts.hpp"

int playLineDialogue(Console& io, const std::optional<GameStart>& first) {
  return first ? playGame(io, *first) : askToPlay(io);
}

Reply readAnswer(Console& io) {
  Reply answer = io.read();
  // No screen accepts the empty answer, so an over-long one is invalid whatever it starts with.
  if (Line* line = answer.line(); line && line->cut) line->text.clear();
  return answer;
}

int askToPlay(Console& io) {
  for (;;) {
    if (const Result<Written> shown = io.write(START_BANNER); !whole(shown))
      return io.endAfter(shown);
    const Reply reply = readAnswer(io);
    const Line* answer = reply.line();
    if (answer == nullptr) return io.endWithout(reply);
    if (answer->text == "N") {
      io.gameRecord().ended(Ending::Declined);
      return io.finish(io.write(BYE));
    }
    if (answer->text == "y") return chooseGame(io);
    if (const Result<Written> shown = io.write(INVALID_ANSWER); !whole(shown))
      return io.endAfter(shown);
  }
}

int chooseGame(Console& io) {
  for (;;) {
    if (const Result<Written> shown = io.write(GAME_MENU); !whole(shown)) return io.endAfter(shown);
    const Reply reply = readAnswer(io);
    const Line* answer = reply.line();
    if (answer == nullptr) return io.endWithout(reply);
    if (const auto start = menuGame(answer->text)) return playGame(io, *start);
    if (const Result<Written> shown = io.write(INVALID_ANSWER); !whole(shown))
      return io.endAfter(shown);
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
  return playStarted(io, *started);
}

int playStarted(Console& io, StartedGame& started) {
  if (!started.record.empty()) io.record(started.record);
  if (!started.load_line.empty()) {
    const Result<Written> shown = io.write({started.load_line, "\n"});
    if (!whole(shown)) return io.endAfter(shown);
  }
  return runGameLoop(io, started.game);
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
        lines_per_piece_(
            std::clamp<std::size_t>(PIECE / drawingLineSize(m), 1, drawingLineCount(m))),
        size_(lines_per_piece_ * drawingLineSize(m)),
        buffer_(std::make_unique_for_overwrite<char[]>(size_)) {
    preferHugePages(buffer_.get(), size_);
    if (kept()) drawLines(0, drawingLineCount(maze_));
  }

  // The rows whose cells a step may have changed: where the player was and where the player is.
  void changed(std::int64_t from, std::int64_t to) {
    if (!kept()) return;
    for (const std::int64_t row : {from, to}) {
      const std::size_t line = 2 * static_cast<std::size_t>(row) + 1;
      drawLine(maze_, line, buffer_.get() + line * drawingLineSize(maze_));
    }
  }

  // How far the writes went, as Console::write says: the first that falls short ends them.
  Result<Written> writeBetween(Console& io, std::initializer_list<std::string_view> before,
                               std::span<const std::string_view> after) {
    std::array<std::string_view, Console::MAX_PIECES> parts;
    std::size_t count = 0;
    for (const std::string_view part : before) parts[count++] = part;
    for (std::size_t line = 0; line < drawingLineCount(maze_);) {
      const std::size_t lines = std::min(lines_per_piece_, drawingLineCount(maze_) - line);
      if (!kept()) drawLines(line, lines);
      line += lines;
      parts[count++] = {buffer_.get(), lines * drawingLineSize(maze_)};
      if (line == drawingLineCount(maze_))
        for (const std::string_view part : after) parts[count++] = part;
      Result<Written> written = io.write(std::span(parts.data(), std::exchange(count, 0)));
      if (!whole(written)) return written;
    }
    return Written::All;
  }

 private:
  bool kept() const { return lines_per_piece_ == drawingLineCount(maze_); }

  // Draws lines [first, first + lines) of the maze at the start of the piece.
  void drawLines(std::size_t first, std::size_t lines) {
    char* at = buffer_.get();
    for (std::size_t k = 0; k < lines; ++k) at = drawLine(maze_, first + k, at);
  }

  const Maze& maze_;
  std::size_t lines_per_piece_;
  std::size_t size_;
  std::unique_ptr<char[]> buffer_;
};

// The steps of the game loop, until the game or the run ends.
int playSteps(Console& io, Game& game) {
  const Maze& m = game.maze();
  PiecewiseDrawing drawing(m);
  CountLineBuffer count;
  const std::string_view first_after[] = {"\n", countLine(m, count), STEP_PROMPT};
  if (const Result<Written> shown = drawing.writeBetween(io, {}, first_after); !whole(shown))
    return io.endAfter(shown);
  for (;;) {
    const Reply reply = io.read();
    const Line* step = reply.line();
    if (step == nullptr) return io.endWithout(reply);
    const std::int64_t from = m.position_i;
    // An over-long line names no direction, whatever it starts with; its echo is cut.
    const MoveResult result = step->cut ? game.stay() : game.move(step->text);
    if (result.endsGame())
      return io.finish(io.write({GAME_OVER, result.headline, " ", result.message, "\n"}));
    drawing.changed(from, m.position_i);
    const std::string_view after[] = {"\n", countLine(m, count), STEP_PROMPT};
    // One call for both reports keeps the drawing's writing inlined here. The texts are taken as
    // values, not as the objects they are: those would be read from memory on every step.
    const bool refused = result.outcome == Outcome::Refused;
    const std::string_view lead = refused ? std::string_view(SORRY) : std::string_view(WENT);
    const std::string_view said = refused ? result.headline : std::string_view(step->text);
    const Result<Written> shown =
        drawing.writeBetween(io, {lead, said, ". ", result.message, "\n"}, after);
    if (!whole(shown)) return io.endAfter(shown);
  }
}

}  // namespace

int runGameLoop(Console& io, Game& game) {
  const int status = playSteps(io, game);
  // However it ended, the record counts the steps, and keeps a game that ended by itself.
  io.gameRecord().tally(game);
  return status;
}
