// The gateway's command line: its own options, then -- and the game with the game's options.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "forwarded_for.hpp"
#include "result.hpp"

struct Settings {
  std::string host = "127.0.0.1";
  int port = 8080;
  std::vector<std::string> origins;  // host:port values the page may be reached under, if given
  TrustedProxies trusted_proxies;    // whose X-Forwarded-For names the player
  std::string page_folder;
  int max_games = 4000;
  int max_per_address = 16;
  int idle_seconds = 300;            // a page that reads nothing for this long loses its game
  int run_seconds = 7260;            // no game lasts longer
  std::vector<std::string> command;  // the game, its path absolute
  bool help = false;
};

// The settings a command line asks for; the failure is one line for the user, without the program's
// name. page_folder is where the page is when --page does not say.
Result<Settings> parseOptions(const std::vector<std::string>& args, std::string page_folder);

// The host:port values the page may be reached under: those of --origin, or else 127.0.0.1 and
// localhost with the port the gateway listens on.
std::set<std::string> allowedHosts(const Settings& settings, int port);

extern const char* const kUsage;
