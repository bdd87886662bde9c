// The command lines of trapwalk-level, read with getopt_long: the toolkit's own options, then one
// command with its file and options, in any order ("--" ends the options).
#pragma once

#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "result.hpp"

// An option of a command, named as the user writes it: "-o", "--size".
struct OptionRule {
  std::string_view name;
  bool takes_value;
  bool required;
  std::string_view value_name;  // what its value is called when it is missing: "OUT.lvl"
};

struct CommandRule {
  std::string_view name;
  std::string_view file;  // what its one file argument is called ("FILE.lvl"), or empty for none
  std::vector<OptionRule> options;
  std::string_view optional_file{};  // what an argument that may follow it is called, if any
};

// A command's arguments. Options are keyed by their name as in OptionRule; a switch has an empty
// value.
struct CommandArgs {
  bool help = false;
  std::string file;
  std::string optional_file;  // empty when not given
  std::map<std::string, std::string, std::less<>> options;

  bool has(std::string_view option) const { return options.find(option) != options.end(); }
};

// Reads a command's arguments from argv, whose first element is the command's name; getopt_long
// may reorder argv. A wrong command line is one line naming what is wrong ("option --cell needs
// a value"); -h or --help anywhere asks for the command's help instead.
Result<CommandArgs> readCommandArgs(const CommandRule& rule, std::span<char*> argv);

enum class ToolAction { Help, Version, Command };

// The toolkit's own options before the command (-h, --help, -V, --version); for Command, the
// command's name is argv[command], with its arguments after it. A wrong one is one line.
struct ToolArgs {
  ToolAction action = ToolAction::Command;
  std::size_t command = 0;
};
Result<ToolArgs> readToolArgs(std::span<char*> argv);
