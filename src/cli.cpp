#include "cli.hpp"

#include <getopt.h>

#include <climits>
#include <vector>

#include "level_file.hpp"
#include "whole_number.hpp"

namespace {

constexpr std::string_view USAGE =
    "Usage: trapwalk [OPTIONS] [LEVEL.lvl]\n"
    "\n"
    "Walk a square maze from its top-left cell: collect every flag, and do not step on a bomb.\n"
    "Without arguments, the game asks whether you want to play and offers a menu of four games.\n"
    "\n"
    "  LEVEL.lvl                   play this level file\n"
    "  -r, --random N              play a random maze of N x N cells (1 to 4096)\n"
    "  -s, --seed S                with --random: the seed, a signed 64-bit number; the same\n"
    "                              seed gives the same maze\n"
    "  -k, --keys                  play full screen with single keys: arrow keys, w/a/s/d or\n"
    "                              h/j/k/l move, ? shows the keys, q leaves; needs a terminal\n"
    "      --ascii                 with --keys: draw the walls with + - | only\n"
    "      --reveal                with --keys: show the level file's maze, bombs and flags\n"
    "                              once its game is over (never the flag level's)\n"
    "      --no-record             with --keys: keep no record of bests for this game\n"
    "      --demo                  with --keys: the game plays itself (the demo level unless\n"
    "                              --random or a level file is given); any key takes over\n"
    "      --speed N               with --demo: N steps a second (1 to 100, 5 unless told)\n"
    "      --bests                 list the bests kept, per game, and exit\n"
    "      --idle-timeout SECONDS  end the game when no input line (with --keys: no key)\n"
    "                              comes for SECONDS\n"
    "      --max-line BYTES        answer an input line longer than BYTES as an invalid one,\n"
    "                              reading it in bounded memory\n"
    "      --cpu-limit SECONDS     let the kernel end the game once it has used SECONDS of\n"
    "                              processor time\n"
    "      --memory-limit BYTES    let no allocation take the game's address space past BYTES\n"
    "                              (at least 4194304); past it the game ends, out of memory\n"
    "      --run-time SECONDS      end the game after SECONDS, saying \"Time is up: goodbye.\"\n"
    "      --proof-of-work DIFFICULTY\n"
    "                              before the banner, ask a proof of work in kCTF's scheme\n"
    "                              (1 to 1000000); its solvers answer it\n"
    "      --sandbox               open the levels the game may play, then, before any input\n"
    "                              is read, forbid it every system call but those that read\n"
    "                              and write its console, wait, keep time and end it\n"
    "      --level-dir DIR         look for the menu's levels in DIR before any other folder\n"
    "      --flag-digest-file FILE the digest under which the last flag is the real one: the\n"
    "                              32 hexadecimal digits that trapwalk-level flag prints for\n"
    "                              a contest's flag level (without it, the shipped level's)\n"
    "      --log-games             as each game ends, write one line on standard error: the\n"
    "                              player's address, the game, how it ended, steps, seconds\n"
    "  -h, --help                  show this help and exit\n"
    "  -V, --version               show the version and exit\n"
    "\n"
    "In the line dialogue, type one step per line: w up, a left, s down, d right.\n"
    "\n"
    "The menu's levels, level1.lvl and level2.lvl, are opened from the working directory, or\n"
    "else from the folder TRAPWALK_LEVEL_DIR names, or else from the installed levels folder.\n"
    "NO_COLOR set to anything but empty plays key play without colour. Key play keeps the\n"
    "bests of its wins in $XDG_STATE_HOME/trapwalk/ (~/.local/state/trapwalk/), except for a\n"
    "hosted game: one given --idle-timeout, --max-line, --cpu-limit, --memory-limit,\n"
    "--run-time, --sandbox, --level-dir, --flag-digest-file or --log-games.\n"
    "\n"
    "Exit status:\n"
    "  0   a game ended, the answer was N, input ended, or a proof of work failed; or the\n"
    "      run time passed, or SIGTERM or SIGHUP ended the line dialogue\n"
    "  1   standard input or output failed, memory ran out, or a limit or the sandbox\n"
    "      cannot be set\n"
    "  2   a level file cannot be read or is not a playable level; or the folder of\n"
    "      --level-dir or the file of --flag-digest-file cannot be used\n"
    "  64  the command line is wrong, or key play has no terminal that can show it\n";

enum LongOnly {
  IDLE_TIMEOUT = 256,
  MAX_LINE,
  CPU_LIMIT,
  MEMORY_LIMIT,
  RUN_TIME,
  ASCII,
  REVEAL,
  NO_RECORD,
  DEMO,
  SPEED,
  BESTS,
  PROOF_OF_WORK,
  SANDBOX,
  LEVEL_DIR,
  FLAG_DIGEST_FILE,
  LOG_GAMES
};

constexpr option LONG_OPTIONS[] = {
    {"random", required_argument, nullptr, 'r'},
    {"seed", required_argument, nullptr, 's'},
    {"keys", no_argument, nullptr, 'k'},
    {"idle-timeout", required_argument, nullptr, IDLE_TIMEOUT},
    {"max-line", required_argument, nullptr, MAX_LINE},
    {"cpu-limit", required_argument, nullptr, CPU_LIMIT},
    {"memory-limit", required_argument, nullptr, MEMORY_LIMIT},
    {"run-time", required_argument, nullptr, RUN_TIME},
    {"proof-of-work", required_argument, nullptr, PROOF_OF_WORK},
    {"sandbox", no_argument, nullptr, SANDBOX},
    {"level-dir", required_argument, nullptr, LEVEL_DIR},
    {"flag-digest-file", required_argument, nullptr, FLAG_DIGEST_FILE},
    {"log-games", no_argument, nullptr, LOG_GAMES},
    {"ascii", no_argument, nullptr, ASCII},
    {"reveal", no_argument, nullptr, REVEAL},
    {"no-record", no_argument, nullptr, NO_RECORD},
    {"demo", no_argument, nullptr, DEMO},
    {"speed", required_argument, nullptr, SPEED},
    {"bests", no_argument, nullptr, BESTS},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// The long name of an option, for messages: "--random".
std::string longName(int code) {
  for (const option& o : LONG_OPTIONS)
    if (o.val == code) return std::string("--") + o.name;
  return "?";
}

struct Rule {
  int code;
  std::int64_t low, high;
  std::string_view what;
};

constexpr Rule RULES[] = {
    {'r', 1, MAX_LEVEL_SIDE, "a whole number from 1 to 4096"},
    {'s', INT64_MIN, INT64_MAX, "a signed 64-bit whole number"},
    {IDLE_TIMEOUT, 1, 1000000000, "a whole number of seconds from 1 to 1000000000"},
    {MAX_LINE, 1, INT64_MAX, "a whole number of bytes, at least 1"},
    {CPU_LIMIT, 1, 1000000000, "a whole number of seconds from 1 to 1000000000"},
    // Less than this does not hold the game itself, which maps about 3 MiB before it allocates.
    {MEMORY_LIMIT, 4194304, INT64_MAX, "a whole number of bytes, at least 4194304"},
    {RUN_TIME, 1, 1000000000, "a whole number of seconds from 1 to 1000000000"},
    // Checking an answer costs under a microsecond a round, so under a second at the most;
    // solving costs a thousand times as much.
    {PROOF_OF_WORK, 1, 1000000, "a whole number from 1 to 1000000"},
    {SPEED, 1, 100, "a whole number of steps a second from 1 to 100"},
};

Result<std::int64_t> value(int code) {
  for (const Rule& rule : RULES) {
    if (rule.code != code) continue;
    if (const auto n = wholeNumber(optarg, rule.low, rule.high)) return *n;
    return Failure{longName(code) + " must be " + std::string(rule.what) + ", not '" + optarg +
                   "'"};
  }
  return Failure{"no rule for " + longName(code)};
}

Result<Done> take(int code, CommandLine& out) {
  Options& o = out.options;
  switch (code) {
    case 'h':
      out.action = Action::Help;
      return Done{};
    case 'V':
      out.action = Action::Version;
      return Done{};
    case 'k':
      o.keys = true;
      return Done{};
    case SANDBOX:
      o.sandbox = true;
      return Done{};
    case LOG_GAMES:
      o.log_games = true;
      return Done{};
    case LEVEL_DIR:
    case FLAG_DIGEST_FILE:
      if (*optarg == '\0')
        return Failure{longName(code) +
                       (code == LEVEL_DIR ? " must name a folder" : " must name a file")};
      (code == LEVEL_DIR ? o.level_dir : o.flag_digest_file) = optarg;
      return Done{};
    case BESTS:
      out.action = Action::Bests;
      return Done{};
  }
  if (bool* flag = code == ASCII       ? &o.ascii
                   : code == REVEAL    ? &o.reveal
                   : code == NO_RECORD ? &o.no_record
                   : code == DEMO      ? &o.demo
                                       : nullptr) {
    *flag = true;
    return Done{};
  }
  const Result<std::int64_t> n = value(code);
  if (!n) return Failure{n.why()};
  std::optional<std::int64_t>& field = code == 'r'            ? o.random_size
                                       : code == 's'          ? o.seed
                                       : code == IDLE_TIMEOUT ? o.idle_timeout_seconds
                                       : code == MAX_LINE     ? o.max_line_bytes
                                       : code == CPU_LIMIT    ? o.cpu_limit_seconds
                                       : code == MEMORY_LIMIT ? o.memory_limit_bytes
                                       : code == RUN_TIME     ? o.run_time_seconds
                                       : code == SPEED        ? o.speed
                                                              : o.proof_of_work_difficulty;
  field = *n;
  return Done{};
}

// What getopt_long refused, named as the user wrote it.
Failure refusal(int code, std::span<char* const> argv) {
  const std::string arg = optind >= 1 && static_cast<std::size_t>(optind - 1) < argv.size()
                              ? argv[static_cast<std::size_t>(optind - 1)]
                              : "";
  if (code == ':') return Failure{"option '" + arg + "' needs a value"};
  if (optopt != 0 && optopt < 256 && !arg.starts_with("--"))
    return Failure{std::string("unknown option '-") + static_cast<char>(optopt) + "'"};
  return Failure{"unknown option '" + arg.substr(0, arg.find('=')) + "'"};
}

Result<Done> checkTogether(const CommandLine& c) {
  const Options& o = c.options;
  if (o.seed && !o.random_size) return Failure{"--seed needs --random"};
  if (o.level && o.random_size) return Failure{"give a level file or --random, not both"};
  if (o.keys && o.proof_of_work_difficulty)
    return Failure{"--proof-of-work is for the line dialogue, not --keys"};
  for (const auto& [given, name] : {std::pair{o.ascii, "--ascii"},
                                    {o.reveal, "--reveal"},
                                    {o.no_record, "--no-record"},
                                    {o.demo, "--demo"}})
    if (given && !o.keys) return Failure{std::string(name) + " needs --keys"};
  if (o.speed && !o.demo) return Failure{"--speed needs --demo"};
  return Done{};
}

}  // namespace

Result<CommandLine> parseCommandLine(std::span<char* const> argv) {
  CommandLine out;
  // getopt_long keeps its place in globals: start it afresh, and quietly, since the messages
  // here are the program's own. It moves the operands after the options, as GNU programs do.
  optind = 0;
  opterr = 0;
  const int argc = static_cast<int>(argv.size());
  for (int code;
       (code = getopt_long(argc, argv.data(), ":r:s:khV", LONG_OPTIONS, nullptr)) != -1;) {
    if (code == '?' || code == ':') return refusal(code, argv);
    if (const auto taken = take(code, out); !taken) return Failure{taken.why()};
  }
  // --version answers only for a line that would start a game: a host's script asks it so, before
  // it serves with that line.
  if (out.action != Action::Play && out.action != Action::Version) return out;
  const std::vector<std::string> rest(argv.begin() + optind, argv.end());
  if (rest.size() > 1) return Failure{"unexpected argument '" + rest[1] + "'"};
  if (!rest.empty()) out.options.level = rest[0];
  if (const auto together = checkTogether(out); !together) return Failure{together.why()};
  return out;
}

bool hosted(const Options& o) {
  return o.idle_timeout_seconds || o.max_line_bytes || o.cpu_limit_seconds ||
         o.memory_limit_bytes || o.run_time_seconds || o.proof_of_work_difficulty || o.sandbox ||
         o.level_dir || o.flag_digest_file || o.log_games;
}

std::string_view usageText() {
  return USAGE;
}

std::string versionLine() {
  return std::string("trapwalk ") + TRAPWALK_VERSION + "\n";
}
