#include "play.hpp"

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>

#include "any_level.hpp"
#include "console.hpp"
#include "exit_status.hpp"
#include "game_record.hpp"
#include "games.hpp"
#include "key_play.hpp"
#include "level_check.hpp"
#include "level_file.hpp"
#include "line_dialogue.hpp"
#include "maze_loading.hpp"
#include "revealing.hpp"
#include "stop_source.hpp"
#include "terminal.hpp"
#include "text_form.hpp"

namespace {

int fail(const std::string& line, int status) {
  std::cerr << line << '\n';
  return status;
}

// Why key play cannot be played here, in one line that says what can.
std::optional<std::string> noKeyPlay() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
    return "trapwalk-level play: key play needs a terminal on standard input and output; "
           "--lines plays the line dialogue";
  if (!unfitTerminal()) return std::nullopt;
  const char* term = std::getenv("TERM");
  return std::string("trapwalk-level play: key play cannot draw on a terminal of type \"") +
         (term ? term : "") + "\"; --lines plays the line dialogue";
}

// The level as it is before its game, for the reveal after it: the game collects the flags from
// its own maze, and the file may be a pipe, which cannot be read again. None for a level that must
// not be shown.
std::optional<Maze> keptForTheReveal(const Maze& m) {
  if (holdsTheRealFlag(m)) return std::nullopt;
  return LoadMaze(m.rows, m.cols, levelDataOf(m), m.all_flags);
}

// A transcript of the line dialogue ends with what its author would see in key play's reveal,
// in the text form, which is itself a level's text form.
int playLines(Maze m, const std::string& file, const StopSource& stops, GameRecord& record) {
  const std::optional<Maze> before = keptForTheReveal(m);
  StartedGame game = gameOn(std::move(m));
  LineLimits limits;
  limits.stops = &stops;
  Console io(STDIN_FILENO, STDOUT_FILENO, limits, &record);
  const int status = playStarted(io, game);
  if (!game.game.over() || !before) return status;
  std::cout << "# " << file << " revealed: ' F ' a flag, ' B ' a bomb\n";
  writeLevelText(*before, std::cout);
  return status;
}

}  // namespace

int playLevel(const std::string& file, bool lines) {
  if (!lines)
    if (const std::optional<std::string> why = noKeyPlay()) return fail(*why, EXIT_USAGE);
  Result<Maze> m = readAnyLevel(file);
  if (!m) return fail(m.why(), EXIT_FAILED);
  for (const std::string& warning : levelWarnings(*m))
    std::cerr << file << ": warning: " << warning << '\n';
  // As in the game: a console that is gone ends the game through a failed write.
  std::signal(SIGPIPE, SIG_IGN);
  Result<std::unique_ptr<StopSource>> stops = StopSource::open();
  if (!stops) return fail("trapwalk-level play: " + stops.why(), EXIT_FAILED);
  GameRecord record;
  if (lines) return playLines(std::move(*m), file, **stops, record);
  const KeyPlayEnd end = playKeysOn(gameOn(std::move(*m)), **stops, record);
  return endRunBy(end.status, end.signal, std::move(*stops));
}
