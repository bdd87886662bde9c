// Any bytes as the web gateway's command line, its words split at NUL bytes: either a refusal of
// one line, or settings within every documented bound, whose allowed hosts the page then answers
// for exactly: a game for a host named and its own origin, for no near miss of them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.hpp"
#include "fuzz_page.hpp"
#include "options.hpp"

namespace {

std::vector<std::string> words(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> split(1);
  for (std::size_t k = 0; k < size; ++k) {
    if (data[k] == '\0')
      split.emplace_back();
    else
      split.back() += static_cast<char>(data[k]);
  }
  return split;
}

bool inRange(int value, int low, int high) {
  return value >= low && value <= high;
}

void checkSettings(const Settings& s) {
  check(inRange(s.port, 1, 65535), "--port in range");
  check(inRange(s.max_games, 1, 100000), "--max-games in range");
  check(inRange(s.max_per_address, 1, 100000), "--max-per-address in range");
  check(inRange(s.idle_seconds, 1, 86400), "--idle-timeout in range");
  check(inRange(s.run_seconds, 1, 604800), "--run-time in range");
  for (const std::string& origin : s.origins)
    check(!origin.empty() && origin.size() <= 255 &&
              origin.find_first_of(" \t\r\n\v\f/@?#") == std::string::npos,
          "an origin is one host and port");
  check(!s.command.empty() && !s.command.front().empty(), "a game");
  const std::string& game = s.command.front();
  check(game.find('/') == std::string::npos || game.starts_with("/"),
        "a game given by its path, by its full path");
}

Request gameRequest(std::string_view host, std::string_view origin) {
  return {"GET", "/game", {host}, {origin}, true};
}

void checkHosts(const Settings& s) {
  const auto hosts = allowedHosts(s, s.port);
  check(!hosts.empty(), "some host is allowed");
  const Page page = makePage(hosts);
  for (const std::string& host : hosts) {
    check(page.answer(gameRequest(host, "http://" + host)) == nullptr, "a game for its own page");
    check(page.answer(gameRequest(host, "https://" + host)) == nullptr, "and over https");
    for (const std::string& miss : {host + "0", host + ".", host.substr(1), "x" + host}) {
      if (hosts.contains(miss)) continue;
      check(page.answer(gameRequest(miss, "http://" + miss)) != nullptr, "no game for a near miss");
      check(page.answer(gameRequest(host, "http://" + miss)) != nullptr,
            "no game from a near miss of the origin");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto settings = parseOptions(words(data, size), "web");
  if (!settings) {
    check(!settings.why().empty() && settings.why().find('\n') == std::string::npos,
          "a refusal is one line");
    return 0;
  }
  if (settings->help) return 0;
  checkSettings(*settings);
  checkHosts(*settings);
  return 0;
}
