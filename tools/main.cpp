// trapwalk-level: authoring, checking, solving and making level files for trapwalk. This file
// reads the command line; commands.cpp does the work.
#include <algorithm>
#include <climits>
#include <iostream>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands.hpp"
#include "level_file.hpp"
#include "random_source.hpp"
#include "result.hpp"
#include "whole_number.hpp"

namespace {

constexpr std::string_view EXIT_STATUSES =
    "Exit status:\n"
    "  0   done (check: no warnings)\n"
    "  1   check: the level has warnings; solve, flag, render --solution: no game on the level\n"
    "      ends with every flag collected (the reason on standard error)\n"
    "  2   a file cannot be read or written, the game refuses the level file, or the text\n"
    "      form is malformed (one line on standard error)\n"
    "  64  the command line is wrong\n";

constexpr std::string_view TOOL_HELP =
    "Usage: trapwalk-level COMMAND ARGUMENTS...\n"
    "       trapwalk-level COMMAND --help\n"
    "\n"
    "Authors, checks, solves and draws trapwalk level files.\n"
    "\n"
    "Commands:\n"
    "  build SRC -o OUT.lvl                    compile a level's text form into a level file\n"
    "  show FILE.lvl                           print a level file in the text form\n"
    "  check FILE.lvl                          report what the game refuses or plays oddly\n"
    "  solve FILE.lvl                          print a walk that wins the level\n"
    "  flag FILE.lvl                           print the flag winning the level gives\n"
    "  random --size N [--seed S] -o OUT.lvl   make a level as the game makes random mazes\n"
    "  render FILE.lvl -o OUT.svg [--contents] [--solution] [--cell PIXELS]\n"
    "                                          draw the level as an SVG picture\n"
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
    "number of flag cells. A malformed SRC is reported as SRC:line:column: reason.\n"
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
    "  - flags that cannot be reached from (0, 0) without stepping on a bomb\n"
    "A level without warnings gets one 'ok' line.\n"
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
    "When no walk wins the level, says why on standard error.\n"
    "\n";

constexpr std::string_view FLAG_HELP =
    "Usage: trapwalk-level flag FILE.lvl\n"
    "\n"
    "Prints the message a game on the level ends with once every flag is collected, as this\n"
    "build of the game prints it, and on a second line the MD5 digest of the collected flags'\n"
    "accumulator: the EXPECTED_FLAG_DIGEST (src/core/flag_token.hpp) under which that flag is\n"
    "the real one.\n"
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

struct Args {
  std::vector<std::string> files;
  std::map<std::string, std::string, std::less<>> options;  // a switch has an empty value

  bool has(std::string_view option) const { return options.find(option) != options.end(); }
};

struct Command {
  std::string_view name;
  std::string_view help;
  std::string_view file;                   // what its one file argument is, or empty for none
  std::vector<std::string_view> options;   // options that take a value, all required
  std::vector<std::string_view> optional;  // options that take a value, but may be left out
  std::vector<std::string_view> switches;  // options that take no value
  int (*run)(const Args&);
};

int usage(std::string_view command, const std::string& what) {
  std::cerr << "trapwalk-level " << command << ": " << what << " (see trapwalk-level " << command
            << " --help)\n";
  return EXIT_USAGE;
}

int runRandom(const Args& args) {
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

int runRender(const Args& args) {
  RenderOptions options;
  if (auto given = args.options.find("--cell"); given != args.options.end()) {
    const auto cell = wholeNumber(given->second, MIN_CELL, MAX_CELL);
    if (!cell) return usage("render", "--cell must be a whole number from 2 to 256");
    options.cell = static_cast<int>(*cell);
  }
  options.contents = args.has("--contents");
  return renderLevelFile(args.files[0], args.options.at("-o"), options, args.has("--solution"));
}

const Command COMMANDS[] = {
    {"build",
     BUILD_HELP,
     "SRC",
     {"-o"},
     {},
     {},
     [](const Args& a) { return buildLevel(a.files[0], a.options.at("-o")); }},
    {"show",
     SHOW_HELP,
     "FILE.lvl",
     {},
     {},
     {},
     [](const Args& a) { return showLevel(a.files[0]); }},
    {"check",
     CHECK_HELP,
     "FILE.lvl",
     {},
     {},
     {},
     [](const Args& a) { return checkLevel(a.files[0]); }},
    {"solve",
     SOLVE_HELP,
     "FILE.lvl",
     {},
     {},
     {},
     [](const Args& a) { return solveLevelFile(a.files[0]); }},
    {"flag",
     FLAG_HELP,
     "FILE.lvl",
     {},
     {},
     {},
     [](const Args& a) { return flagOfLevel(a.files[0]); }},
    {"random", RANDOM_HELP, "", {"--size", "-o"}, {"--seed"}, {}, runRandom},
    {"render",
     RENDER_HELP,
     "FILE.lvl",
     {"-o"},
     {"--cell"},
     {"--contents", "--solution"},
     runRender},
};

// What a required option's value is called in the line that says it is missing.
std::string optionValueName(const Command& command, std::string_view option) {
  if (option == "-o") return command.name == "render" ? "OUT.svg" : "OUT.lvl";
  return "N";
}

bool listed(const std::vector<std::string_view>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The arguments of command; on a wrong command line, what is wrong.
Result<Args> parse(const Command& command, std::span<const std::string> args) {
  Args out;
  for (std::size_t k = 0; k < args.size(); ++k) {
    const std::string& arg = args[k];
    if (listed(command.options, arg) || listed(command.optional, arg)) {
      if (k + 1 == args.size()) return Failure{"option " + arg + " needs a value"};
      if (!out.options.emplace(arg, args[++k]).second)
        return Failure{"option " + arg + " given twice"};
    } else if (listed(command.switches, arg)) {
      if (!out.options.emplace(arg, "").second) return Failure{"option " + arg + " given twice"};
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Failure{"unknown option '" + arg + "'"};
    } else {
      out.files.push_back(arg);
    }
  }
  const std::size_t files = command.file.empty() ? 0 : 1;
  if (out.files.size() > files) return Failure{"unexpected argument '" + out.files[files] + "'"};
  if (out.files.size() < files) return Failure{"missing " + std::string(command.file)};
  for (const std::string_view option : command.options)
    if (!out.has(option))
      return Failure{"missing " + std::string(option) + " " + optionValueName(command, option)};
  return out;
}

bool asksForHelp(std::span<const std::string> args) {
  return std::any_of(args.begin(), args.end(),
                     [](const std::string& a) { return a == "--help" || a == "-h"; });
}

int runTool(std::span<const std::string> args) {
  if (args.empty()) {
    std::cerr << "trapwalk-level: missing COMMAND (see trapwalk-level --help)\n";
    return EXIT_USAGE;
  }
  if (args[0] == "--help" || args[0] == "-h") {
    std::cout << TOOL_HELP << EXIT_STATUSES;
    return EXIT_DONE;
  }
  for (const Command& command : COMMANDS) {
    if (command.name != args[0]) continue;
    const auto rest = args.subspan(1);
    if (asksForHelp(rest)) {
      std::cout << command.help << EXIT_STATUSES;
      return EXIT_DONE;
    }
    const Result<Args> parsed = parse(command, rest);
    if (!parsed) return usage(command.name, parsed.why());
    return command.run(*parsed);
  }
  std::cerr << "trapwalk-level: unknown command '" << args[0] << "' (see trapwalk-level --help)\n";
  return EXIT_USAGE;
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int status = runTool(args);
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "trapwalk-level: cannot write standard output\n";
    return EXIT_FAILED;
  }
  return status;
}
