#include "options.hpp"

#include <getopt.h>
#include <unistd.h>

#include <filesystem>
#include <string_view>

#include "whole_number.hpp"

const char* const kUsage =
    "Usage: trapwalk-web [OPTIONS] -- GAME [GAME OPTIONS...]\n"
    "Serves trapwalk's page for play in a web browser, and gives every WebSocket a game of key\n"
    "play on a pseudo-terminal of its own. GAME (looked for on PATH as each game starts, unless\n"
    "it holds a slash) runs in the working directory with TERM=xterm-256color; it is meant to be\n"
    "\"trapwalk --keys\" with its own limits. Stops on SIGTERM, SIGINT or SIGHUP, ending every\n"
    "game first. Serves on the socket systemd passes it, if any (socket activation), else on\n"
    "--host and --port.\n"
    "\n"
    "  --host ADDRESS            address to listen on (127.0.0.1)\n"
    "  --port PORT               port, 1 to 65535 (8080)\n"
    "  --origin HOST:PORT        a host the page is reached under, exactly as the browser's\n"
    "                            address bar has it, at most 255 bytes (repeatable;\n"
    "                            127.0.0.1:PORT and localhost:PORT unless given, PORT the one\n"
    "                            listened on)\n"
    "  --trusted-proxy ADDRESS[/PREFIX]\n"
    "                            a proxy whose X-Forwarded-For names the player, for the limits\n"
    "                            per address and the log (repeatable; no one unless given)\n"
    "  --page DIR                the page's folder, with node_modules installed\n"
    "  --max-games N             games at once, 1 to 100000 (4000)\n"
    "  --max-per-address N       games at once from one client address, 1 to 100000 (16)\n"
    "  --idle-timeout SECONDS    a page that takes none of its game's output for this long\n"
    "                            loses the game, 1 to 86400 (300)\n"
    "  --run-time SECONDS        no game lasts longer, whatever it does, 1 to 604800 (7260): a\n"
    "                            backstop for the game's own --run-time\n"
    "  --help                    this text\n"
    "\n"
    "Exit status: 0 after a stop, 1 when it cannot serve, 64 for a wrong command line.\n";

namespace {

// Text from the command line as a message quotes it: in single quotes, a control byte written as
// \xNN, so that the message stays one line.
std::string quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7f) {
      out += c;
      continue;
    }
    const char* const hex = "0123456789abcdef";
    out += {'\\', 'x', hex[byte >> 4], hex[byte & 15]};
  }
  return out + "'";
}

enum Code {
  HOST = 1,
  PORT,
  ORIGIN,
  TRUSTED_PROXY,
  PAGE,
  MAX_GAMES,
  MAX_PER_ADDRESS,
  IDLE_TIMEOUT,
  RUN_TIME,
  HELP
};

const option kLongOptions[] = {
    {"host", required_argument, nullptr, HOST},
    {"port", required_argument, nullptr, PORT},
    {"origin", required_argument, nullptr, ORIGIN},
    {"trusted-proxy", required_argument, nullptr, TRUSTED_PROXY},
    {"page", required_argument, nullptr, PAGE},
    {"max-games", required_argument, nullptr, MAX_GAMES},
    {"max-per-address", required_argument, nullptr, MAX_PER_ADDRESS},
    {"idle-timeout", required_argument, nullptr, IDLE_TIMEOUT},
    {"run-time", required_argument, nullptr, RUN_TIME},
    {"help", no_argument, nullptr, HELP},
    {nullptr, 0, nullptr, 0},
};

// The options that take a whole number: where it goes, and its bounds.
struct Number {
  Code code;
  int Settings::*field;
  int low, high;
};
constexpr Number kNumbers[] = {
    {PORT, &Settings::port, 1, 65535},
    {MAX_GAMES, &Settings::max_games, 1, 100000},
    {MAX_PER_ADDRESS, &Settings::max_per_address, 1, 100000},
    {IDLE_TIMEOUT, &Settings::idle_seconds, 1, 86400},
    {RUN_TIME, &Settings::run_seconds, 1, 604800},
};

std::string nameOf(int code) {
  for (const option& o : kLongOptions)
    if (o.name != nullptr && o.val == code) return std::string("--") + o.name;
  return "?";
}

Result<Done> takeNumber(const Number& number, const std::string& text, Settings& s) {
  const auto value = wholeNumber(text, number.low, number.high);
  if (!value)
    return Failure{nameOf(number.code) + " wants a whole number from " +
                   std::to_string(number.low) + " to " + std::to_string(number.high) + ", not " +
                   quoted(text)};
  s.*number.field = static_cast<int>(*value);
  return Done{};
}

Result<Done> take(int code, const std::string& text, Settings& s) {
  switch (code) {
    case HOST:
      s.host = text;
      return Done{};
    case PAGE:
      s.page_folder = text;
      return Done{};
    case ORIGIN:
      if (text.empty() || text.size() > 255 ||
          text.find_first_of(" \t\r\n\v\f/@?#") != std::string::npos)
        return Failure{"--origin wants HOST:PORT, not " + quoted(text)};
      s.origins.push_back(text);
      return Done{};
    case TRUSTED_PROXY:
      if (!s.trusted_proxies.add(text))
        return Failure{"--trusted-proxy wants ADDRESS or ADDRESS/PREFIX, not " + quoted(text)};
      return Done{};
  }
  for (const Number& number : kNumbers)
    if (number.code == code) return takeNumber(number, text, s);
  return Failure{"unknown option " + quoted(nameOf(code))};
}

// What getopt_long refused, named as the user wrote it.
Failure refusal(int code, const std::vector<char*>& argv) {
  if (code == ':') return Failure{nameOf(optopt) + " wants a value"};
  const std::string arg = optind >= 1 ? argv[static_cast<std::size_t>(optind - 1)] : "";
  if (optopt != 0 && !arg.starts_with("--"))
    return Failure{"unknown option " + quoted(std::string("-") + static_cast<char>(optopt))};
  return Failure{"unknown option " + quoted(arg.substr(0, arg.find('=')))};
}

// The game's path: as given, made absolute, when it holds a slash; otherwise the name, which the
// start of each game looks for on PATH.
Result<std::string> checkGame(const std::string& name) {
  if (name.empty()) return Failure{"no game at ''"};
  if (name.find('/') == std::string::npos) return name;
  if (::access(name.c_str(), X_OK) != 0) return Failure{"no game at " + quoted(name)};
  return std::filesystem::absolute(name).string();
}

}  // namespace

Result<Settings> parseOptions(const std::vector<std::string>& args, std::string page_folder) {
  Settings s;
  s.page_folder = std::move(page_folder);
  std::vector<std::string> words{"trapwalk-web"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());
  // getopt_long keeps its place in globals: start it afresh, and quietly, since the messages
  // here are the program's own. With "+" it stops at the first word that is no option.
  optind = 0;
  opterr = 0;
  const char* last_value = nullptr;
  for (int code; (code = getopt_long(argc, argv.data(), "+:", kLongOptions, nullptr)) != -1;) {
    if (code == '?' || code == ':') return refusal(code, argv);
    if (code == HELP) {
      s.help = true;
      return s;
    }
    last_value = optarg;
    if (const auto taken = take(code, optarg, s); !taken) return Failure{taken.why()};
  }
  // The game follows a "--", which getopt_long has passed over; a "--" taken as the value of an
  // option is not one.
  const bool separated =
      optind > 1 && std::string_view(argv[optind - 1]) == "--" && argv[optind - 1] != last_value;
  if (!separated) return Failure{"no game: put it after --"};
  if (optind == argc) return Failure{"no game after --"};
  auto game = checkGame(words[static_cast<std::size_t>(optind)]);
  if (!game) return Failure{game.why()};
  s.command.assign(words.begin() + optind, words.end());
  s.command.front() = *game;
  return s;
}

std::set<std::string> allowedHosts(const Settings& settings, int port) {
  if (!settings.origins.empty()) return {settings.origins.begin(), settings.origins.end()};
  return {"127.0.0.1:" + std::to_string(port), "localhost:" + std::to_string(port)};
}
