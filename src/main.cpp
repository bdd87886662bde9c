// The command line picks a front end: the line dialogue, or key play with --keys.
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <new>
#include <span>

#include "cli.hpp"
#include "key_play.hpp"
#include "line_dialogue.hpp"
#include "random_source.hpp"

namespace {

// The limits a host sets for players on a socket; none for a local player.
LineLimits lineLimits(const Options& o) {
  LineLimits limits;
  if (o.max_line_bytes) limits.longest_line = static_cast<std::size_t>(*o.max_line_bytes);
  if (o.idle_timeout_seconds) limits.idle = std::chrono::seconds(*o.idle_timeout_seconds);
  return limits;
}

int playLines(const Options& o) {
  Console io(STDIN_FILENO, STDOUT_FILENO, lineLimits(o));
  try {
    if (o.level)
      playLevelFile(io, *o.level);
    else if (o.random_size)
      play_random_game(io, *o.random_size, o.seed ? *o.seed : clockSeed());
    else
      screen_enter(io);
  } catch (const std::bad_alloc&) {
    // A line can be as long as the input is: an endless one ends here, with a message, instead
    // of in an abort.
    Console::fail("out of memory", 1);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A closed console must end the run through a failed write, not kill it mid-record; and a
  // closed standard error must not stop the game at all.
  std::signal(SIGPIPE, SIG_IGN);
  const Result<CommandLine> command =
      parseCommandLine(std::span(argv, static_cast<std::size_t>(argc)));
  if (!command) {
    Console::fail("trapwalk: " + command.why() + " (see trapwalk --help)", EXIT_USAGE);
  }
  switch (command->action) {
    case Action::Help:
      Console(STDIN_FILENO, STDOUT_FILENO).write(usageText());
      return 0;
    case Action::Version:
      Console(STDIN_FILENO, STDOUT_FILENO).write(versionLine());
      return 0;
    case Action::Play:
      break;
  }
  if (command->options.keys) return playKeys(command->options);
  return playLines(command->options);
}
