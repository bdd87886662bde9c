// trapwalk-level: authoring, checking, solving and making level files for trapwalk. This file
// holds the help texts and picks the command; command_line.cpp reads the arguments, commands.cpp
// does the work.
#include <climits>
#include <filesystem>
#include <iostream>
#include <new>
#include <span>
#include <string>
#include <string_view>

#include "command_line.hpp"
#include "commands.hpp"
#include "level_file.hpp"
#include "level_path.hpp"
#include "play.hpp"
#include "probe.hpp"
#include "random_source.hpp"
#include "result.hpp"
#include "whole_number.hpp"

namespace {

constexpr std::string_view EXIT_STATUSES =
    "Exit status:\n"
    "  0   done (check: no warnings)\n"
    "  1   check: the level has warnings; solve, flag, render --solution: no game on the level\n"
    "      ends with every flag collected (the reason on standard error); probe: the served\n"
    "      game did not play the level to its flag line (the reason on standard error)\n"
    "  2   a file cannot be read or written, the game refuses the level file, or the text\n"
    "      form is malformed (one line on standard error)\n"
    "  64  the command line is wrong; play: key play has no terminal it can draw on\n"
    "\n"
    "play ends as the game does: 0 once the game is over or left, 1 when standard input or\n"
    "output, or the terminal, fails, and by the signal that stopped it.\n";

constexpr std::string_view TOOL_HELP =
    "Usage: trapwalk-level COMMAND ARGUMENTS...\n"
    "       trapwalk-level COMMAND --help\n"
    "       trapwalk-level -V | --version\n"
    "\n"
    "Authors, checks, solves and draws trapwalk level files.\n"
    "\n"
    "Commands:\n"
    "  build SRC -o OUT.lvl                    compile a level's text form into a level file\n"
    "  show FILE.lvl                           print a level file in the text form\n"
    "  check FILE.lvl                          report what the game refuses or plays oddly\n"
    "  play FILE [--lines]                     play a level file or a text form at once\n"
    "  solve FILE.lvl                          print a walk that wins the level\n"
    "  flag FILE.lvl [--flag-digest-file FILE] print the flag winning the level gives\n"
    "  random --size N [--seed S] -o OUT.lvl   make a level as the game makes random mazes\n"
    "  render FILE.lvl -o OUT.svg [--contents] [--solution] [--cell PIXELS]\n"
    "                                          draw the level as an SVG picture\n"
    "  probe HOST:PORT [LEVEL.lvl] [--timeout SECONDS] [--flag-digest-file FILE]\n"
    "                                          win a level through a served game\n"
    "\n"
    "Options:\n"
    "  -h, --help                              show this help, or after COMMAND its own\n"
    "  -V, --version                           show the version\n"
    "\n"
    "Options may come before or after a command's file; a value follows its option or is\n"
    "joined to it (--size=8); '--' ends the options.\n"
    "\n";

constexpr std::string_view BUILD_HELP =
    "Usage: trapwalk-level build SRC -o OUT.lvl\n"
    "\n"
    "Compiles the text form of a level into a level file. The text form is the game's own\n"
    "drawing, with what each cell holds written in the middle of the cell:\n"
    "\n"
    "  +---+---+---+   wall lines: '+---' a wall above the cell, '+   ' an opening\n"
    "  |     F |   |   cell lines: '|' a wall left of the cell, a blank an opening\n"
    "  +---+   +   +   inside a cell: ' F ' a flag, ' B ' a bomb, three blanks nothing,\n"
    "  | B      #00|     '#hh' any other cell code, as two hexadecimal digits\n"
    "  +   +---+   +\n"
    "  |           |\n"
    "  +---+---+---+\n"
    "\n"
    "The maze is square, its border is closed, and the player starts at the top left. Lines\n"
    "that start with '#' before or after the maze are comments. The level's flag count is the\n"
    "number of flag cells. A malformed SRC is reported as SRC:line:column: reason; once\n"
    "OUT.lvl is written, one line says so, with the side and the flags and bombs it holds.\n"
    "\n";

constexpr std::string_view SHOW_HELP =
    "Usage: trapwalk-level show FILE.lvl\n"
    "\n"
    "Prints the level in the text form that build reads (see trapwalk-level build --help);\n"
    "build gives the same level back. Openings are drawn blank and built as the byte 0. A flag\n"
    "count that differs from the flag cells is warned about on standard error, since the text\n"
    "form does not keep it.\n"
    "\n";

constexpr std::string_view CHECK_HELP =
    "Usage: trapwalk-level check FILE.lvl\n"
    "\n"
    "Reports what makes the game refuse FILE.lvl, as the game reports it. A level the game\n"
    "plays is checked for what plays differently from what its author likely meant, one\n"
    "warning per line on standard output:\n"
    "  - a flag count that differs from the number of flag cells\n"
    "  - a level without flags (a game on it ends only on a bomb)\n"
    "  - a start cell (0, 0) that does not hold SPACE\n"
    "  - cells with unusual codes (neither SPACE, FLAG nor BOMB)\n"
    "  - flags that no game collects, each with its cause: walled off (no way leads there),\n"
    "    behind a bomb (every way steps on one), or beyond the last flag (every way collects\n"
    "    the level's flag count first, and the game has ended)\n"
    "Of each kind of cell, the first 10 are named and one line counts the rest. A level\n"
    "without warnings gets one 'ok' line.\n"
    "\n";

constexpr std::string_view PLAY_HELP =
    "Usage: trapwalk-level play FILE [--lines]\n"
    "\n"
    "Plays FILE at once, as the game would play it: a level file, or a level's text form (see\n"
    "trapwalk-level build --help), read into memory and never written anywhere. What check\n"
    "warns of goes to standard error first. Once the game ends on a bomb or the last flag,\n"
    "the level is shown revealed: it is the author's own. A level whose last flag is the real\n"
    "flag is never shown.\n"
    "\n"
    "  --lines   the line dialogue, one step a line, instead of key play; it plays through a\n"
    "            pipe too, and shows the revealed level in the text form after the game:\n"
    "\n"
    "  trapwalk-level solve mine.lvl | trapwalk-level play mine.lvl --lines\n"
    "\n"
    "Key play, without --lines, needs a terminal on standard input and output.\n"
    "\n";

constexpr std::string_view SOLVE_HELP =
    "Usage: trapwalk-level solve FILE.lvl\n"
    "\n"
    "Prints a walk that wins the level, one step per line (w up, a left, s down, d right): it\n"
    "starts at (0, 0), never steps on a bomb, collects every flag and ends with the step onto\n"
    "the last one, where the game ends. Play it with:\n"
    "\n"
    "  (printf 'y\\n4\\n'; trapwalk-level solve level2.lvl) | ./trapwalk\n"
    "\n"
    "When no walk wins the level, says why on standard error: the flag count, or the first\n"
    "flag that no game collects and why (as check names it).\n"
    "\n";

constexpr std::string_view FLAG_HELP =
    "Usage: trapwalk-level flag FILE.lvl [--flag-digest-file FILE]\n"
    "\n"
    "Prints the message a game on the level ends with once every flag is collected, as this\n"
    "build of the game prints it, and on a second line the MD5 digest of the collected flags'\n"
    "accumulator, under which that flag is the real one. A contest gives the game that digest\n"
    "in a file of its own, its 32 digits alone, with trapwalk --flag-digest-file.\n"
    "\n"
    "  --flag-digest-file FILE   the message under the digest FILE holds, as a game given it\n"
    "                            prints it; without it, under the game's built-in digest\n"
    "\n";

constexpr std::string_view RANDOM_HELP =
    "Usage: trapwalk-level random --size N [--seed S] -o OUT.lvl\n"
    "\n"
    "Makes a level the way the game makes its random mazes: a square maze N cells a side (1 to\n"
    "4096) carved by the game's own randomized walk, with a bomb or a flag drawn into every\n"
    "dead end but (0, 0). S is a signed 64-bit integer; the same seed gives the same level, and\n"
    "without --seed the clock picks one. Prints the side, the seed and the counts.\n"
    "\n";

constexpr std::string_view RENDER_HELP =
    "Usage: trapwalk-level render FILE.lvl -o OUT.svg [--contents] [--solution] [--cell PIXELS]\n"
    "\n"
    "Draws the level as an SVG picture: its walls as the game draws them, the start cell (0, 0)\n"
    "marked, a title with the level's size and flag count, and a legend.\n"
    "\n"
    "  --contents      also what every cell holds: flags, bombs and any other cell code, each\n"
    "                  in its own symbol and colour. This is the author's view: a picture of\n"
    "                  the flag level with it gives the prize away.\n"
    "  --solution      also the walk that solve prints, as a line, with the flags numbered in\n"
    "                  the order it collects them. A level that no walk wins is not drawn:\n"
    "                  the reason goes to standard error, with status 1.\n"
    "  --cell PIXELS   the side of a cell, 2 to 256 pixels (default 24); texts keep their size\n"
    "\n"
    "OUT.svg is replaced only once the whole picture is written. A level of side 4096 gives a\n"
    "picture of about 50 MB, 190 MB with --contents and --solution, that a browser opens.\n"
    "\n";

constexpr std::string_view PROBE_HELP =
    "Usage: trapwalk-level probe HOST:PORT [LEVEL.lvl] [--timeout SECONDS]\n"
    "                            [--flag-digest-file FILE]\n"
    "\n"
    "Plays the game served at HOST:PORT ([ADDRESS]:PORT for IPv6) as a player would: answers\n"
    "the start question, chooses the level from the menu, plays the walk that solve prints,\n"
    "and expects every byte the game sends, to the flag line the level earns. A health check\n"
    "that proves the challenge can be won, where a connection alone proves that something\n"
    "listens. Prints one line once the level is won; nothing of a flag is ever shown.\n"
    "\n"
    "  LEVEL.lvl       a copy of the server's level1.lvl (the demo level, choice 3) or\n"
    "                  level2.lvl (the flag level, choice 4), named so; without it, the demo\n"
    "                  level, found as the game finds level1.lvl\n"
    "  --timeout SECONDS\n"
    "                  give up after SECONDS, connecting included (1 to 3600; default 10)\n"
    "  --flag-digest-file FILE\n"
    "                  the digest the server was given (trapwalk --flag-digest-file), so that\n"
    "                  the flag level's real flag is expected; without it, the built-in digest\n"
    "\n"
    "Fails, with one line on standard error and status 1, when no connection is made, the\n"
    "server says it is full, a byte differs from the game's, the connection ends early, or\n"
    "the time passes. A level whose game sends more than 256 MiB is not probed (status 2).\n"
    "\n";

int usage(std::string_view command, const std::string& what) {
  std::cerr << "trapwalk-level " << command << ": " << what << " (see trapwalk-level " << command
            << " --help)\n";
  return EXIT_USAGE;
}

int runRandom(const CommandArgs& args) {
  const auto size = wholeNumber(args.options.at("--size"), 1, MAX_LEVEL_SIDE);
  if (!size) return usage("random", "--size must be a whole number from 1 to 4096");
  std::int64_t seed = clockSeed();
  if (auto given = args.options.find("--seed"); given != args.options.end()) {
    const auto parsed = wholeNumber(given->second, INT64_MIN, INT64_MAX);
    if (!parsed) return usage("random", "--seed must be a signed 64-bit whole number");
    seed = *parsed;
  }
  return randomLevel(*size, seed, args.options.at("-o"));
}

int runRender(const CommandArgs& args) {
  RenderOptions options;
  if (auto given = args.options.find("--cell"); given != args.options.end()) {
    const auto cell = wholeNumber(given->second, MIN_CELL, MAX_CELL);
    if (!cell) return usage("render", "--cell must be a whole number from 2 to 256");
    options.cell = static_cast<int>(*cell);
  }
  options.contents = args.has("--contents");
  return renderLevelFile(args.file, args.options.at("-o"), options, args.has("--solution"));
}

// The menu choice that plays a copy of a served level: the level's own name says which.
std::string_view menuChoiceOf(const std::string& level) {
  const std::string name = std::filesystem::path(level).filename().string();
  return name == "level1.lvl" ? "3" : name == "level2.lvl" ? "4" : "";
}

int runProbe(const CommandArgs& args) {
  std::int64_t timeout = 10;
  if (auto given = args.options.find("--timeout"); given != args.options.end()) {
    const auto seconds = wholeNumber(given->second, 1, 3600);
    if (!seconds)
      return usage("probe", "--timeout must be a whole number of seconds from 1 to 3600");
    timeout = *seconds;
  }
  const Result<ProbeAddress> at = probeAddress(args.file);
  if (!at) return usage("probe", at.why());
  std::string level = args.optional_file;
  if (level.empty()) {
    const Result<std::string> demo = findLevel("level1.lvl");
    if (!demo) return usage("probe", "no demo level to play: " + demo.why());
    level = *demo;
  }
  const std::string_view choice = menuChoiceOf(level);
  if (choice.empty())
    return usage("probe",
                 "LEVEL.lvl must be a copy of a menu's level, named level1.lvl or "
                 "level2.lvl, not '" +
                     level + "'");
  const auto digest = args.options.find("--flag-digest-file");
  return probeServer(*at, level, choice, digest == args.options.end() ? "" : digest->second,
                     timeout);
}

struct Command {
  CommandRule rule;
  std::string_view help;
  int (*run)(const CommandArgs&);
};

const Command COMMANDS[] = {
    {{"build", "SRC", {{"-o", true, true, "OUT.lvl"}}},
     BUILD_HELP,
     [](const CommandArgs& a) { return buildLevel(a.file, a.options.at("-o")); }},
    {{"show", "FILE.lvl", {}}, SHOW_HELP, [](const CommandArgs& a) { return showLevel(a.file); }},
    {{"check", "FILE.lvl", {}},
     CHECK_HELP,
     [](const CommandArgs& a) { return checkLevel(a.file); }},
    {{"play", "FILE", {{"--lines", false, false, ""}}},
     PLAY_HELP,
     [](const CommandArgs& a) { return playLevel(a.file, a.has("--lines")); }},
    {{"solve", "FILE.lvl", {}},
     SOLVE_HELP,
     [](const CommandArgs& a) { return solveLevelFile(a.file); }},
    {{"flag", "FILE.lvl", {{"--flag-digest-file", true, false, "FILE"}}},
     FLAG_HELP,
     [](const CommandArgs& a) {
       const auto digest = a.options.find("--flag-digest-file");
       return flagOfLevel(a.file, digest == a.options.end() ? "" : digest->second);
     }},
    {{"random",
      "",
      {{"--size", true, true, "N"}, {"--seed", true, false, "S"}, {"-o", true, true, "OUT.lvl"}}},
     RANDOM_HELP,
     runRandom},
    {{"render",
      "FILE.lvl",
      {{"-o", true, true, "OUT.svg"},
       {"--cell", true, false, "PIXELS"},
       {"--contents", false, false, ""},
       {"--solution", false, false, ""}}},
     RENDER_HELP,
     runRender},
    {{"probe",
      "HOST:PORT",
      {{"--timeout", true, false, "SECONDS"}, {"--flag-digest-file", true, false, "FILE"}},
      "LEVEL.lvl"},
     PROBE_HELP,
     runProbe},
};

int runCommand(std::span<char*> argv) {
  const std::string_view name = argv[0];
  for (const Command& command : COMMANDS) {
    if (command.rule.name != name) continue;
    const Result<CommandArgs> args = readCommandArgs(command.rule, argv);
    if (!args) return usage(name, args.why());
    if (args->help) {
      std::cout << command.help << EXIT_STATUSES;
      return EXIT_DONE;
    }
    return command.run(*args);
  }
  std::cerr << "trapwalk-level: unknown command '" << name << "' (see trapwalk-level --help)\n";
  return EXIT_USAGE;
}

int runTool(std::span<char*> argv) {
  const Result<ToolArgs> tool = readToolArgs(argv);
  if (!tool) {
    std::cerr << "trapwalk-level: " << tool.why() << " (see trapwalk-level --help)\n";
    return EXIT_USAGE;
  }
  switch (tool->action) {
    case ToolAction::Help:
      std::cout << TOOL_HELP << EXIT_STATUSES;
      return EXIT_DONE;
    case ToolAction::Version:
      std::cout << "trapwalk-level " << TRAPWALK_VERSION << '\n';
      return EXIT_DONE;
    case ToolAction::Command:
      break;
  }
  return runCommand(argv.subspan(tool->command));
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  int status = EXIT_FAILED;
  // The one place that catches: the language reports running out of memory only by throwing, and
  // a level of the largest side takes tens of megabytes. Whatever was being written is not put in
  // place (files.hpp).
  try {
    status = runTool(std::span<char*>(argv, static_cast<std::size_t>(argc)));
  } catch (const std::bad_alloc&) {
    std::cerr << "trapwalk-level: out of memory\n";
  }
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "trapwalk-level: cannot write standard output\n";
    return EXIT_FAILED;
  }
  return status;
}
