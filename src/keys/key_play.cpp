#include "key_play.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "diag_log.hpp"
#include "exit_status.hpp"
#include "games.hpp"
#include "player_texts.hpp"
#include "sandbox.hpp"
#include "screens.hpp"
#include "terminal.hpp"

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
      // A screen left: the answer N, which says goodbye as the line dialogue does, or q; a
      // refused level has said so when it was refused.
      if (record.ending() == Ending::Unknown) {
        const std::string_view bye = BYE.substr(0, BYE.find('\n'));
        record.ended(screens.farewell().out.starts_with(bye) ? Ending::Declined : Ending::Left);
      }
      return;
  }
}

// Runs the screens until one leaves or a signal, a lost terminal or the idle limit stops them;
// returns what stopped them (Press when a screen left).
KeyEvent::Kind runScreens(Terminal& terminal, KeyPlayScreens& screens) {
  screens.draw();
  terminal.show();
  while (!screens.done()) {
    const KeyEvent event = terminal.next();
    if (event.kind == KeyEvent::Stop || event.kind == KeyEvent::Gone ||
        event.kind == KeyEvent::Idle)
      return event.kind;
    if (event.kind == KeyEvent::Resize)
      screens.draw();
    else
      screens.key(event.code);
    terminal.show();
  }
  return KeyEvent::Press;
}

// Takes the terminal, runs the screens, and gives the terminal back on every way out, a throw
// too: main tells of that once the terminal is the shell's again.
Result<Farewell> playOnTheTerminal(std::optional<StartedGame>& first, const StopSource& stops,
                                   std::chrono::seconds idle, bool sandboxed, RecordSink& records,
                                   GameRecord& record) {
  Result<std::unique_ptr<Terminal>> terminal = Terminal::open(stops, idle);
  if (!terminal) {
    record.ended(Ending::OutputFailed);
    return terminal.failure();
  }
  // ncurses has read the terminal's description: nothing is left to open.
  if (sandboxed)
    if (const Result<Done> sandbox = enterSandbox(SandboxFor::KeyPlay); !sandbox)
      return Failure{"trapwalk: " + sandbox.why()};
  Terminal& t = **terminal;
  auto start = [&stops, &records, &record](const GameStart& chosen) {
    return startRecorded(chosen, stops, records, record);
  };
  KeyPlayScreens screens = first ? KeyPlayScreens(stdscr, t.look(), std::move(*first))
                                 : KeyPlayScreens(stdscr, t.look(), start);
  const KeyEvent::Kind why = runScreens(t, screens);
  noteEnd(why, screens, stops, record);
  if (why == KeyEvent::Idle) return Farewell{EXIT_DONE, idleGoodbye(idle.count()), {}};
  return screens.farewell();
}

KeyPlayEnd failWith(const std::string& why, int status) {
  std::fputs((why + "\n").c_str(), stderr);
  return {status};
}

// Puts the run's last words on the normal screen, where they stay in the scrollback.
void sayFarewell(const Farewell& farewell) {
  std::fputs(farewell.out.c_str(), stdout);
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

}  // namespace

KeyPlayEnd playKeys(const std::optional<GameStart>& first_start, const StopSource& stops,
                    GameRecord& record, std::chrono::seconds idle, bool sandboxed) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
    return failWith("trapwalk: --keys needs a terminal on standard input and output", EXIT_USAGE);
  RecordSink records;
  std::optional<StartedGame> first;
  if (first_start) {
    Result<StartedGame> started = startRecorded(*first_start, stops, records, record);
    if (stops.stopped()) return stoppedBy(stops.stopSignal(), record);
    if (!started) return failWith(started.why(), EXIT_FAILED);
    first.emplace(std::move(*started));
  }
  Result<Farewell> farewell = playOnTheTerminal(first, stops, idle, sandboxed, records, record);
  records.flush();
  if (stops.stopped()) return stoppedBy(stops.stopSignal(), record);
  if (!farewell) return failWith(farewell.why(), EXIT_IO_FAILED);
  sayFarewell(*farewell);
  return {farewell->status};
}
