#include "command_line.hpp"

#include <getopt.h>

namespace {

// getopt_long's code for an option: its letter for a short one, 256 up for the long ones.
constexpr int HELP = 'h', LONG_OPTIONS = 256;

int codeOf(const CommandRule& rule, std::size_t k) {
  const std::string_view name = rule.options[k].name;
  return name.size() == 2 ? name[1] : LONG_OPTIONS + static_cast<int>(k);
}

// The long options that `arg` ("--s", "--s=3") abbreviates, as getopt_long takes them.
std::vector<std::string> abbreviated(const std::string& arg, const option* longs) {
  const std::string given = arg.substr(2, arg.find('=') - 2);
  std::vector<std::string> names;
  for (const option* o = longs; o->name != nullptr; ++o)
    if (std::string_view(o->name).starts_with(given)) names.push_back(std::string("--") + o->name);
  return names;
}

// The option whose code getopt_long left in optopt, as the user names it ("--cell", "-o"), or
// empty when optopt is a letter no option has.
std::string knownOption(const option* longs, std::string_view shorts) {
  for (const option* o = longs; o->name != nullptr; ++o)
    if (o->val == optopt) return std::string("--") + o->name;
  if (optopt > 0 && optopt < LONG_OPTIONS && optopt != ':' &&
      shorts.find(static_cast<char>(optopt)) != std::string_view::npos)
    return std::string("-") + static_cast<char>(optopt);
  return "";
}

// What getopt_long refused (code '?' or ':'), named as the user wrote it.
std::string refusal(int code, std::span<char*> argv, const option* longs, std::string_view shorts) {
  const std::string known = optopt != 0 ? knownOption(longs, shorts) : "";
  if (code == ':') return "option " + known + " needs a value";
  // Only a long option can be given a value it does not take ("--contents=yes").
  if (!known.empty()) return "option " + known + " takes no value";
  if (optopt != 0) return std::string("unknown option '-") + static_cast<char>(optopt) + "'";
  // An unknown or ambiguous long option, which getopt_long has stepped past.
  const std::size_t at = static_cast<std::size_t>(optind) - 1;
  const std::string arg = at < argv.size() ? argv[at] : "";
  const std::string given = arg.substr(0, arg.find('='));
  if (const auto names = abbreviated(arg, longs); names.size() > 1)
    return "option '" + given + "' is ambiguous: " + names[0] + " or " + names[1];
  return "unknown option '" + given + "'";
}

Result<Done> complete(const CommandRule& rule, const CommandArgs& args,
                      const std::vector<std::string>& files) {
  const std::size_t wanted = rule.file.empty() ? 0 : 1;
  const std::size_t most = wanted + (rule.optional_file.empty() ? 0 : 1);
  if (files.size() > most) return Failure{"unexpected argument '" + files[most] + "'"};
  if (files.size() < wanted) return Failure{"missing " + std::string(rule.file)};
  for (const OptionRule& option : rule.options)
    if (option.required && !args.has(option.name))
      return Failure{"missing " + std::string(option.name) + " " + std::string(option.value_name)};
  return Done{};
}

}  // namespace

Result<CommandArgs> readCommandArgs(const CommandRule& rule, std::span<char*> argv) {
  std::string shorts = ":h";
  std::vector<option> longs = {{"help", no_argument, nullptr, HELP}};
  for (std::size_t k = 0; k < rule.options.size(); ++k) {
    const OptionRule& o = rule.options[k];
    const int has_arg = o.takes_value ? required_argument : no_argument;
    if (o.name.size() == 2)
      shorts += std::string(1, o.name[1]) + (o.takes_value ? ":" : "");
    else
      longs.push_back({o.name.data() + 2, has_arg, nullptr, codeOf(rule, k)});
  }
  longs.push_back({nullptr, 0, nullptr, 0});

  CommandArgs args;
  // Done while the command line is right so far, else the first thing wrong in it, told only
  // once every option is read: -h or --help anywhere wins.
  Result<Done> so_far = Done{};
  // getopt_long keeps its place in globals: start it afresh, and quietly, since the messages
  // are the toolkit's own.
  optind = 0;
  opterr = 0;
  const int argc = static_cast<int>(argv.size());
  for (int code;
       (code = getopt_long(argc, argv.data(), shorts.c_str(), longs.data(), nullptr)) != -1;) {
    if (code == HELP) {
      args.help = true;
      continue;
    }
    if (code == '?' || code == ':') {
      if (so_far) so_far = Failure{refusal(code, argv, longs.data(), shorts)};
      continue;
    }
    for (std::size_t k = 0; k < rule.options.size(); ++k) {
      if (codeOf(rule, k) != code) continue;
      const std::string name(rule.options[k].name);
      if (!args.options.emplace(name, optarg ? optarg : "").second && so_far)
        so_far = Failure{"option " + name + " given twice"};
    }
  }
  if (args.help) return args;
  if (!so_far) return so_far.failure();
  const std::vector<std::string> files(argv.begin() + optind, argv.end());
  if (const auto done = complete(rule, args, files); !done) return Failure{done.why()};
  if (!files.empty()) args.file = files[0];
  if (files.size() > 1) args.optional_file = files[1];
  return args;
}

Result<ToolArgs> readToolArgs(std::span<char*> argv) {
  constexpr option LONGS[] = {{"help", no_argument, nullptr, 'h'},
                              {"version", no_argument, nullptr, 'V'},
                              {nullptr, 0, nullptr, 0}};
  optind = 0;
  opterr = 0;
  const int argc = static_cast<int>(argv.size());
  // "+": the first argument that is not an option is the command, and what follows is its own.
  for (int code; (code = getopt_long(argc, argv.data(), "+:hV", LONGS, nullptr)) != -1;) {
    if (code == 'h') return ToolArgs{ToolAction::Help};
    if (code == 'V') return ToolArgs{ToolAction::Version};
    return Failure{refusal(code, argv, LONGS, "hV")};
  }
  if (optind >= argc) return Failure{"missing COMMAND"};
  return ToolArgs{ToolAction::Command, static_cast<std::size_t>(optind)};
}
