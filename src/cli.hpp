// The game's command line: what to play and how, read with getopt_long.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "exit_status.hpp"
#include "result.hpp"

struct Options {
  bool keys = false;
  std::optional<std::string> level;         // a level file to play at once
  std::optional<std::int64_t> random_size;  // a random maze to play at once
  std::optional<std::int64_t> seed;         // its seed; the clock's when none
  std::optional<std::int64_t> idle_timeout_seconds;
  std::optional<std::int64_t> max_line_bytes;
  // The limits the game sets on itself at start (see game_limits.hpp).
  std::optional<std::int64_t> cpu_limit_seconds;
  std::optional<std::int64_t> memory_limit_bytes;
  std::optional<std::int64_t> run_time_seconds;
  // A proof of work of this difficulty before the banner (proof_of_work.hpp).
  std::optional<std::int64_t> proof_of_work_difficulty;
  // Whether the game sandboxes itself before it reads its player's first byte (sandbox.hpp).
  bool sandbox = false;
  // A contest's own: where the menu's levels are looked for first, the file holding the digest
  // that makes the flag real, and one record line per game on standard error.
  std::optional<std::string> level_dir;
  std::optional<std::string> flag_digest_file;
  bool log_games = false;
  // Key play's own: ASCII walls, a named level revealed after its game, no record of bests,
  // self-play and its steps a second.
  bool ascii = false;
  bool reveal = false;
  bool no_record = false;
  bool demo = false;
  std::optional<std::int64_t> speed;
};

// Whether a host serves the game: any of the limits a host sets (scripts/serve, the web gateway)
// is given. A hosted game keeps no record of bests.
bool hosted(const Options& o);

enum class Action { Play, Help, Version, Bests };

struct CommandLine {
  Action action = Action::Play;
  Options options;
};

// Reads argv (program name first). A wrong command line is one line naming what is wrong, without
// the program name: "unknown option '--x'".
Result<CommandLine> parseCommandLine(std::span<char* const> argv);

// The usage text of --help, and the line of --version.
std::string_view usageText();
std::string versionLine();
