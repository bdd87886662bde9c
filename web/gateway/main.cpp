// trapwalk in a web browser: serves the page and gives every WebSocket a game of key play on a
// pseudo-terminal of its own. See --help.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "options.hpp"
#include "page.hpp"
#include "pty_game.hpp"
#include "server.hpp"

#ifndef TRAPWALK_WEB_PAGE
#define TRAPWALK_WEB_PAGE "web"
#endif

namespace {

constexpr int kUsageError = 64;

std::vector<std::string> gameEnvironment() {
  std::vector<std::string> env{"TERM=xterm-256color"};
  if (const char* dir = std::getenv("TRAPWALK_LEVEL_DIR"))
    env.push_back(std::string("TRAPWALK_LEVEL_DIR=") + dir);
  return env;
}

}  // namespace

int main(int argc, char** argv) {
  auto settings = parseOptions({argv + 1, argv + argc}, TRAPWALK_WEB_PAGE);
  if (!settings) {
    std::fprintf(stderr, "trapwalk-web: %s (see --help)\n", settings.why().c_str());
    return kUsageError;
  }
  if (settings->help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  const auto listener = openListener(settings->host, settings->port);
  if (!listener) {
    Server::log(listener.why());
    return 1;
  }
  auto page = Page::load(settings->page_folder, allowedHosts(*settings, listener->port));
  if (!page) {
    Server::log("cannot read the page: " + page.why() +
                " (npm ci in the page's folder installs xterm.js)");
    return 1;
  }
  Launch launch(settings->command, gameEnvironment());
  Server server(std::move(*settings), std::move(*page), std::move(launch), *listener);
  return server.serve();
}
