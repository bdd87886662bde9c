#include "options.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

const char* const kUsage =
    "Usage: trapwalk-web [OPTIONS] -- GAME [GAME OPTIONS...]\n"
    "Serves trapwalk's page for play in a web browser, and gives every WebSocket a game of key\n"
    "play on a pseudo-terminal of its own. GAME (found on PATH unless it holds a slash) runs in\n"
    "the working directory with TERM=xterm-256color; it is meant to be \"trapwalk --keys\" with\n"
    "its own limits. Stops on SIGTERM, SIGINT or SIGHUP, ending every game first. Serves on\n"
    "the socket systemd passes it, if any (socket activation), else on --host and --port.\n"
    "\n"
    "  --host ADDRESS            address to listen on (127.0.0.1)\n"
    "  --port PORT               port, 1 to 65535 (8080)\n"
    "  --origin HOST:PORT        a host the page is reached under, exactly as the browser's\n"
    "                            address bar has it, at most 255 bytes (repeatable;\n"
    "                            127.0.0.1:PORT and localhost:PORT unless given, PORT the one\n"
    "                            listened on)\n"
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

Result<int> whole(const std::string& option, const std::string& text, int low, int high) {
  const bool digits = !text.empty() && text.size() <= 9 &&
                      text.find_first_not_of("0123456789") == std::string::npos;
  const long value = digits ? std::strtol(text.c_str(), nullptr, 10) : -1;
  if (value < low || value > high)
    return Failure{option + " wants a whole number from " + std::to_string(low) + " to " +
                   std::to_string(high) + ", not " + quoted(text)};
  return static_cast<int>(value);
}

Result<std::string> hostPort(const std::string& text) {
  const bool bad = text.empty() || text.size() > 255 ||
                   text.find_first_of(" \t\r\n\v\f/@?#") != std::string::npos;
  if (bad) return Failure{"--origin wants HOST:PORT, not " + quoted(text)};
  return text;
}

// The game's path: as given when it holds a slash, else the first executable of that name on PATH.
Result<std::string> findGame(const std::string& name) {
  std::string found;
  if (name.find('/') != std::string::npos) {
    found = name;
  } else if (const char* path = std::getenv("PATH")) {
    std::string dirs = path;
    for (std::size_t start = 0; start <= dirs.size();) {
      const std::size_t end = std::min(dirs.find(':', start), dirs.size());
      const std::string candidate =
          (end > start ? dirs.substr(start, end - start) : ".") + "/" + name;
      if (::access(candidate.c_str(), X_OK) == 0) {
        found = candidate;
        break;
      }
      start = end + 1;
    }
  }
  if (found.empty() || ::access(found.c_str(), X_OK) != 0)
    return Failure{"no game at " + quoted(name)};
  return std::filesystem::absolute(found).string();
}

}  // namespace

Result<Settings> parseOptions(const std::vector<std::string>& args, std::string page_folder) {
  Settings s;
  s.page_folder = std::move(page_folder);
  using Setter = std::function<std::optional<std::string>(const std::string&)>;
  auto number = [](const char* option, int& into, int low, int high) -> Setter {
    return [=, &into](const std::string& text) -> std::optional<std::string> {
      auto value = whole(option, text, low, high);
      if (!value) return value.why();
      into = *value;
      return std::nullopt;
    };
  };
  const std::map<std::string, Setter> takes_value{
      {"--host",
       [&](const std::string& t) -> std::optional<std::string> {
         s.host = t;
         return std::nullopt;
       }},
      {"--port", number("--port", s.port, 1, 65535)},
      {"--origin",
       [&](const std::string& t) -> std::optional<std::string> {
         auto value = hostPort(t);
         if (!value) return value.why();
         s.origins.push_back(*value);
         return std::nullopt;
       }},
      {"--page",
       [&](const std::string& t) -> std::optional<std::string> {
         s.page_folder = t;
         return std::nullopt;
       }},
      {"--max-games", number("--max-games", s.max_games, 1, 100000)},
      {"--max-per-address", number("--max-per-address", s.max_per_address, 1, 100000)},
      {"--idle-timeout", number("--idle-timeout", s.idle_seconds, 1, 86400)},
      {"--run-time", number("--run-time", s.run_seconds, 1, 604800)},
  };
  std::size_t at = 0;
  for (; at < args.size() && args[at] != "--"; ++at) {
    const std::string& arg = args[at];
    if (arg == "--help") {
      s.help = true;
      return s;
    }
    const auto setter = takes_value.find(arg);
    if (setter == takes_value.end()) return Failure{"unknown option " + quoted(arg)};
    if (++at == args.size() || args[at] == "--") return Failure{arg + " wants a value"};
    if (auto why = setter->second(args[at])) return Failure{*why};
  }
  if (at == args.size()) return Failure{"no game: put it after --"};
  if (at + 1 == args.size()) return Failure{"no game after --"};
  auto game = findGame(args[at + 1]);
  if (!game) return Failure{game.why()};
  s.command.assign(args.begin() + static_cast<std::ptrdiff_t>(at) + 1, args.end());
  s.command.front() = *game;
  return s;
}

std::set<std::string> allowedHosts(const Settings& settings, int port) {
  if (!settings.origins.empty()) return {settings.origins.begin(), settings.origins.end()};
  return {"127.0.0.1:" + std::to_string(port), "localhost:" + std::to_string(port)};
}
