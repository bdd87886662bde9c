// The command line picks a front end: the line dialogue, or key play with --keys. The front end
// returns the exit status; only here does the process end.
#include <sys/uio.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <span>

#include "bests.hpp"
#include "cli.hpp"
#include "contest_settings.hpp"
#include "game_limits.hpp"
#include "game_record.hpp"
#include "games.hpp"
#include "key_play.hpp"
#include "line_dialogue.hpp"
#include "output_writer.hpp"
#include "proof_of_work_gate.hpp"
#include "random_source.hpp"
#include "sandbox.hpp"
#include "socket_setup.hpp"
#include "stop_source.hpp"

namespace {

// The limits a host sets for players on a socket; none for a local player.
LineLimits lineLimits(const Options& o) {
  LineLimits limits;
  if (o.max_line_bytes) limits.longest_line = static_cast<std::size_t>(*o.max_line_bytes);
  if (o.idle_timeout_seconds) limits.idle = std::chrono::seconds(*o.idle_timeout_seconds);
  return limits;
}

// The game the command line names, to play at once; none for the start question and the menu.
std::optional<GameStart> firstGame(const Options& o) {
  if (o.level) return LevelStart{*o.level, false};
  if (o.random_size) return RandomStart{*o.random_size, o.seed ? *o.seed : clockSeed()};
  // Self-play needs a game: the menu's demo level.
  if (o.demo) return LevelStart{"level1.lvl", true};
  return std::nullopt;
}

KeyPlaySettings keyPlaySettings(const Options& o) {
  KeyPlaySettings settings;
  settings.idle = std::chrono::seconds(o.idle_timeout_seconds.value_or(0));
  settings.ascii = o.ascii;
  settings.reveal = o.reveal;
  settings.record = !o.no_record;
  settings.hosted = hosted(o);
  settings.demo_speed = o.demo ? static_cast<int>(o.speed.value_or(5)) : 0;
  settings.sandboxed = o.sandbox;
  return settings;
}

// A game that cannot start as its host asked.
int cannot(const std::string& why, int status = EXIT_IO_FAILED) {
  writeLine(STDERR_FILENO, "trapwalk: " + why);
  return status;
}

// --help and --version, which have not been shown until they are written.
int show(std::string_view text) {
  iovec part{const_cast<char*>(text.data()), text.size()};
  const Result<Written> written = OutputWriter(STDOUT_FILENO).writeAll(&part, 1);
  if (written) return EXIT_DONE;
  return cannot(systemFailure("cannot write standard output", written.failure().error).why);
}

// With --sandbox, what the run may open later is opened now, and what the C library would do with
// files the first time it is asked is done now: the front end then enters the sandbox before it
// reads a byte.
void readyForSandbox(const Options& o) {
  openLevelsAhead(firstGame(o));
  prepareForSandbox();
}

// --bests: the record of bests, or why it cannot be read.
int listBests() {
  const Result<BestsFile> file = BestsFile::atHome();
  if (!file) return cannot(file.why());
  const Result<std::string> text = bestsText(*file);
  if (!text) return cannot(text.why());
  return show(*text);
}

int playLines(const Options& o, const StopSource& stops, GameRecord& record) {
  LineLimits limits = lineLimits(o);
  limits.stops = &stops;
  Console io(STDIN_FILENO, STDOUT_FILENO, limits, &record);
  if (o.sandbox)
    if (const Result<Done> sandbox = enterSandbox(SandboxFor::LineDialogue); !sandbox)
      return cannot(sandbox.why());
  // A player turned away by the proof of work has played no game, but is recorded too.
  if (o.proof_of_work_difficulty)
    if (const auto refused = passProofOfWork(io, *o.proof_of_work_difficulty)) return *refused;
  return playLineDialogue(io, firstGame(o));
}

// Plays the front end the command line picks, into the run's record. The one place that catches:
// the language reports running out of memory only by throwing, and a line can be as long as the
// input is. An endless one ends here, with a message, instead of in an abort; key play has given
// the terminal back by the time the throw gets here.
KeyPlayEnd playFrontEnd(const Options& o, const StopSource& stops, GameRecord& record) {
  try {
    if (!o.keys) return {playLines(o, stops, record)};
    return playKeys(firstGame(o), stops, record, keyPlaySettings(o));
  } catch (const std::bad_alloc&) {
    writeLine(STDERR_FILENO, o.keys ? "trapwalk: out of memory" : "out of memory");
    record.ended(Ending::OutOfMemory);
  } catch (const std::exception& e) {
    writeLine(STDERR_FILENO, std::string("trapwalk: ") + e.what());
    record.ended(Ending::OutputFailed);
  }
  return {EXIT_IO_FAILED};
}

// Sets the game's own limits, the contest and its one source of stops, then plays.
int play(const Options& o) {
  const RunLog log(o.log_games);
  if (const Result<Done> served = prepareConnection(STDOUT_FILENO, STDERR_FILENO); !served)
    return cannot(served.why());
  Result<Contest> contest = readContest(o.level_dir, o.flag_digest_file);
  if (!contest) return cannot(contest.why(), EXIT_FAILED);
  setContest(std::move(*contest));
  const Result<Done> limited =
      limitResources(o.cpu_limit_seconds.value_or(0), o.memory_limit_bytes.value_or(0));
  if (!limited) return cannot(limited.why());
  Result<std::unique_ptr<StopSource>> stops = StopSource::open();
  if (!stops) return cannot(stops.why());
  if (const Result<Done> timer = (*stops)->startRunTimer(o.run_time_seconds.value_or(0)); !timer)
    return cannot(timer.why());
  if (o.sandbox) readyForSandbox(o);
  GameRecord record;
  const KeyPlayEnd end = playFrontEnd(o, **stops, record);
  log.write(record);
  return endRunBy(end.status, end.signal, std::move(*stops));
}

}  // namespace

int main(int argc, char** argv) {
  // A closed console must end the run through a failed write, not kill it mid-record; and a
  // closed standard error must not stop the game at all.
  std::signal(SIGPIPE, SIG_IGN);
  const Result<CommandLine> command =
      parseCommandLine(std::span(argv, static_cast<std::size_t>(argc)));
  if (!command) {
    writeLine(STDERR_FILENO, "trapwalk: " + command.why() + " (see trapwalk --help)");
    return EXIT_USAGE;
  }
  switch (command->action) {
    case Action::Help:
      return show(usageText());
    case Action::Version:
      return show(versionLine());
    case Action::Bests:
      return listBests();
    case Action::Play:
      break;
  }
  return play(command->options);
}
