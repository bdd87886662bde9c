#include "key_play.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "carving.hpp"
#include "diag_log.hpp"
#include "level_file.hpp"
#include "level_path.hpp"
#include "random_source.hpp"
#include "screens.hpp"
#include "terminal.hpp"

namespace {

// Diagnostic records of random mazes. While the screen is key play's, a record for the same
// terminal would be drawn over; it waits until the terminal is restored. Elsewhere it goes out
// at once.
class RecordSink {
 public:
  RecordSink() : hold_(errorsOnTheTerminal()) {}
  void add(std::string record) {
    if (hold_)
      held_ += record;
    else
      writeLogLine(record);
  }
  void flush() {
    if (!held_.empty()) writeLogLine(held_);
    held_.clear();
  }

 private:
  static bool errorsOnTheTerminal() {
    struct stat err {};
    struct stat out {};
    if (fstat(STDERR_FILENO, &err) != 0 || fstat(STDOUT_FILENO, &out) != 0) return false;
    return S_ISCHR(err.st_mode) && S_ISCHR(out.st_mode) && err.st_rdev == out.st_rdev;
  }

  bool hold_;
  std::string held_;
};

Game randomGame(std::int64_t size, std::int64_t seed, RecordSink& records) {
  RandomLevel level = randomMaze(size, seed);
  records.add(logLine(placementRecord(level.placement)));
  return Game(std::move(level.maze));
}

// The level's load line, which the line dialogue prints before the game, as the first message.
Result<Game> levelGame(const std::string& path, std::string* intro) {
  Result<Level> level = readLevelFile(path);
  if (!level) return Failure{level.why()};
  if (intro != nullptr) *intro = loadLine(level->header);
  return Game(std::move(level->maze));
}

// The menu's four games, as the line dialogue makes them.
GameChooser menuGames(RecordSink& records) {
  return [&records](char choice) -> Result<Game> {
    switch (choice) {
      case '1':
        return randomGame(3, clockSeed(), records);
      case '2':
        return randomGame(5, clockSeed(), records);
      case '3':
        return levelGame(findLevel("level1.lvl"), nullptr);
      default:
        return levelGame(findLevel("level2.lvl"), nullptr);
    }
  };
}

// Runs the screens until one leaves or a signal or a lost terminal stops them.
void runScreens(Terminal& terminal, KeyPlayScreens& screens) {
  screens.draw();
  terminal.show();
  while (!screens.done()) {
    const KeyEvent event = terminal.next();
    if (event.kind == KeyEvent::Stop || event.kind == KeyEvent::Gone) return;
    if (event.kind == KeyEvent::Resize)
      screens.draw();
    else
      screens.key(event.code);
    terminal.show();
  }
}

// Takes the terminal, runs the screens, and gives the terminal back, also when something throws:
// the error is told once the terminal is the shell's again.
Result<Farewell> playOnTheTerminal(std::optional<Game>& first, const std::string& intro,
                                   RecordSink& records) {
  try {
    Result<std::unique_ptr<Terminal>> terminal = Terminal::open();
    if (!terminal) return Failure{terminal.why()};
    Terminal& t = **terminal;
    KeyPlayScreens screens = first ? KeyPlayScreens(stdscr, t.look(), std::move(*first), intro)
                                   : KeyPlayScreens(stdscr, t.look(), menuGames(records));
    runScreens(t, screens);
    return screens.farewell();
  } catch (const std::bad_alloc&) {
    return Failure{"trapwalk: out of memory"};
  } catch (const std::exception& e) {
    return Failure{std::string("trapwalk: ") + e.what()};
  }
}

int failWith(const std::string& why, int status) {
  std::fputs((why + "\n").c_str(), stderr);
  return status;
}

// Puts the run's last words on the normal screen, where they stay in the scrollback.
void sayFarewell(const Farewell& farewell) {
  std::fputs(farewell.out.c_str(), stdout);
  std::fflush(stdout);
  std::fputs(farewell.err.c_str(), stderr);
}

}  // namespace

int playKeys(const Options& options) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
    return failWith("trapwalk: --keys needs a terminal on standard input and output", 64);
  RecordSink records;
  std::optional<Game> first;
  std::string intro;
  if (options.level) {
    Result<Game> game = levelGame(*options.level, &intro);
    if (!game) return failWith(game.why(), 2);
    first.emplace(std::move(*game));
  } else if (options.random_size) {
    first.emplace(randomGame(*options.random_size, options.seed.value_or(clockSeed()), records));
  }
  Result<Farewell> farewell = playOnTheTerminal(first, intro, records);
  records.flush();
  if (const int signal = Terminal::stopSignal()) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
  }
  if (!farewell) return failWith(farewell.why(), 1);
  sayFarewell(*farewell);
  return farewell->status;
}
