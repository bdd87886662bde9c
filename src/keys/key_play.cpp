#include "key_play.hpp"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "bests.hpp"
#include "diag_log.hpp"
#include "exit_status.hpp"
#include "games.hpp"
#include "player_texts.hpp"
#include "sandbox.hpp"
#include "screens.hpp"
#include "terminal.hpp"
#include "wrap.hpp"

namespace {

// Diagnostic records of random mazes. While the screen is key play's, a record for the same
// terminal would be drawn over; it waits until the terminal is restored. Elsewhere it goes out
// at once.
class RecordSink {
 public:
  RecordSink() : hold_(errorsOnTheTerminal()) {}
  // Also on the way out of a throw, once the terminal has been given back.
  ~RecordSink() { flush(); }
  RecordSink(const RecordSink&) = delete;
  RecordSink& operator=(const RecordSink&) = delete;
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

// A game from the catalogue, its record, if any, handed to records, and the game noted in the
// run's record.
Result<StartedGame> startRecorded(const GameStart& start, const StopSource& stops,
                                  RecordSink& records, GameRecord& record) {
  record.started(start);
  Result<StartedGame> started = startGame(start, stops.fd());
  if (started && !started->record.empty()) records.add(logLine(started->record));
  if (!started && !stops.stopped()) record.ended(Ending::RefusedLevel);
  return started;
}

// How the screens ended, for the run's record: a game that ended by itself says so already.
void noteEnd(KeyEvent::Kind why, const KeyPlayScreens& screens, const StopSource& stops,
             GameRecord& record) {
  if (screens.game()) record.tally(*screens.game());
  switch (why) {
    case KeyEvent::Idle:
      return record.ended(Ending::Idle);
    case KeyEvent::Stop:
      return record.ended(stops.stopSignal() == runTimeSignal() ? Ending::TimeUp : Ending::Stopped);
    case KeyEvent::Gone:
      return record.ended(Ending::InputEnded);
    case KeyEvent::Press:
    case KeyEvent::Resize:
    case KeyEvent::Tick:
      // A screen left: the answer N, which says goodbye as the line dialogue does, or q; a
      // refused level has said so when it was refused.
      if (record.ending() == Ending::Unknown) {
        const std::string_view bye = BYE.substr(0, BYE.find('\n'));
        record.ended(screens.farewell().out.starts_with(bye) ? Ending::Declined : Ending::Left);
      }
      return;
  }
}

// The record of bests at home, or none when it is not to be kept. A record that cannot be read
// or written is told on the screen and once more after the game, and never stops one.
BestsKeeper bestsKeeper(const KeyPlaySettings& settings, std::string& warnings) {
  if (!settings.record || settings.hosted) return {};
  return [&warnings](const std::string& key, const std::string& label, std::int64_t steps,
                     std::int64_t millis) -> std::string {
    const Result<BestsFile> file = BestsFile::atHome();
    if (!file) {
      warnings = "trapwalk: bests not kept: " + file.why() + "\n";
      return "Bests not kept: " + file.why() + ".";
    }
    const Best win{key, steps, millis, label};
    std::string warning;
    const Result<BestsChange> change = file->record(win, &warning);
    if (!warning.empty()) warnings = "trapwalk: " + warning + "\n";
    if (!change) {
      warnings = "trapwalk: bests not kept: " + change.why() + "\n";
      return "Bests not kept: " + change.why() + ".";
    }
    return bestsNews(*change, win);
  };
}

// Runs the screens until one leaves or a signal, a lost terminal or the idle limit stops them;
// returns what stopped them (Press when a screen left).
KeyEvent::Kind runScreens(Terminal& terminal, KeyPlayScreens& screens) {
  screens.draw();
  terminal.show();
  while (!screens.done()) {
    const KeyEvent event = terminal.next(screens.wakeAt());
    switch (event.kind) {
      case KeyEvent::Stop:
      case KeyEvent::Gone:
      case KeyEvent::Idle:
        return event.kind;
      case KeyEvent::Resize:
        screens.draw();
        break;
      case KeyEvent::Tick:
        screens.tick();
        break;
      case KeyEvent::Press:
        screens.key(event.code);
        break;
    }
    // Keys typed ahead are answered together: a screen painted over at once need not be sent.
    if (!terminal.keyWaiting()) terminal.show();
  }
  return KeyEvent::Press;
}

// The first game: one the command line named, or one made in memory (no start).
struct FirstGame {
  std::optional<GameStart> start;
  StartedGame game;
};

// Takes the terminal, runs the screens, and gives the terminal back on every way out, a throw
// too: main tells of that once the terminal is the shell's again.
Result<Farewell> playOnTheTerminal(std::optional<FirstGame>& first, const StopSource& stops,
                                   const KeyPlaySettings& settings, RecordSink& records,
                                   GameRecord& record) {
  Result<std::unique_ptr<Terminal>> terminal = Terminal::open(stops, settings.idle, settings.ascii);
  if (!terminal) {
    record.ended(Ending::OutputFailed);
    return terminal.failure();
  }
  // ncurses has read the terminal's description and the locale is set: nothing is left to open.
  if (settings.sandboxed)
    if (const Result<Done> sandbox = enterSandbox(SandboxFor::KeyPlay); !sandbox)
      return Failure{"trapwalk: " + sandbox.why()};
  Terminal& t = **terminal;
  std::string warnings;
  KeyPlayWorld world;
  world.start = [&stops, &records, &record](const GameStart& chosen) {
    return startRecorded(chosen, stops, records, record);
  };
  world.bests = bestsKeeper(settings, warnings);
  world.reveal_named = settings.reveal;
  world.clock_ticks = !settings.hosted;
  world.demo_speed = settings.demo_speed;
  KeyPlayScreens screens = first ? KeyPlayScreens(stdscr, t.look(), std::move(world),
                                                  std::move(first->start), std::move(first->game))
                                 : KeyPlayScreens(stdscr, t.look(), std::move(world));
  const KeyEvent::Kind why = runScreens(t, screens);
  noteEnd(why, screens, stops, record);
  if (why == KeyEvent::Idle)
    return Farewell{EXIT_DONE, idleGoodbye(settings.idle.count()), warnings};
  Farewell farewell = screens.farewell();
  farewell.err += warnings;
  return farewell;
}

KeyPlayEnd failWith(const std::string& why, int status) {
  std::fputs((why + "\n").c_str(), stderr);
  return {status};
}

// The width of the terminal on standard output; 0 when unknown.
std::size_t terminalWidth() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

// Puts the run's last words on the normal screen, where they stay in the scrollback: broken
// between words to the terminal's width, so that a flag, one word, is never broken by the
// terminal's own wrapping where it fits on a line.
void sayFarewell(const Farewell& farewell) {
  std::string out;
  const std::size_t width = terminalWidth();
  if (width == 0) {
    out = farewell.out;
  } else {
    std::string_view text = farewell.out;
    if (text.ends_with('\n')) text.remove_suffix(1);
    if (!farewell.out.empty())
      for (const std::string_view line : wrapWords(text, width)) out.append(line).append("\n");
  }
  std::fputs(out.c_str(), stdout);
  std::fflush(stdout);
  std::fputs(farewell.err.c_str(), stderr);
}

// The run time is a way out like the end of a game; the other stops end the run as they would
// have without key play.
KeyPlayEnd stoppedBy(int signal, GameRecord& record) {
  record.ended(signal == runTimeSignal() ? Ending::TimeUp : Ending::Stopped);
  if (signal != runTimeSignal()) return {EXIT_DONE, signal};
  sayFarewell({EXIT_DONE, std::string(TIME_UP), {}});
  return {EXIT_DONE};
}

// Key play needs a terminal that can show it, on both standard streams.
std::optional<std::string> unfit() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
    return "trapwalk: --keys needs a terminal on standard input and output";
  return unfitTerminal();
}

KeyPlayEnd playFirst(std::optional<FirstGame> first, const StopSource& stops,
                     const KeyPlaySettings& settings, RecordSink& records, GameRecord& record) {
  Result<Farewell> farewell = playOnTheTerminal(first, stops, settings, records, record);
  records.flush();
  if (stops.stopped()) return stoppedBy(stops.stopSignal(), record);
  if (!farewell) return failWith(farewell.why(), EXIT_IO_FAILED);
  sayFarewell(*farewell);
  return {farewell->status};
}

}  // namespace

KeyPlayEnd playKeys(const std::optional<GameStart>& first_start, const StopSource& stops,
                    GameRecord& record, const KeyPlaySettings& settings) {
  if (const std::optional<std::string> why = unfit()) return failWith(*why, EXIT_USAGE);
  RecordSink records;
  std::optional<FirstGame> first;
  if (first_start) {
    Result<StartedGame> started = startRecorded(*first_start, stops, records, record);
    if (stops.stopped()) return stoppedBy(stops.stopSignal(), record);
    if (!started) return failWith(started.why(), EXIT_FAILED);
    first.emplace(FirstGame{*first_start, std::move(*started)});
  }
  return playFirst(std::move(first), stops, settings, records, record);
}

KeyPlayEnd playKeysOn(StartedGame game, const StopSource& stops, GameRecord& record,
                      const KeyPlaySettings& settings) {
  if (const std::optional<std::string> why = unfit()) return failWith(*why, EXIT_USAGE);
  RecordSink records;
  KeyPlaySettings in_memory = settings;
  in_memory.record = false;
  return playFirst(FirstGame{std::nullopt, std::move(game)}, stops, in_memory, records, record);
}
