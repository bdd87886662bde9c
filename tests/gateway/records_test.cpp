// What a real gateway's log says of its players: a line for each connection it turns away, with
// the address and the reason, within a bound however many come; and for a game of the real game,
// the game's own record line naming the player, and the gateway's line naming its outcome.
#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>
#include <thread>

#include "level_file.hpp"
#include "refusal_log.hpp"
#include "running_gateway.hpp"
#include "solver.hpp"

namespace {

using namespace std::chrono_literals;

struct Refusal {
  const char* name;
  GatewaySetup setup;
  std::function<void(RunningGateway&)> act;
  std::string line;  // the line the log must hold, without "trapwalk-web: " and its end
};

TEST(GatewayRecords, ARefusedConnectionIsLoggedWithItsAddressAndReason) {
  const Refusal cases[] = {
      {"a foreign origin",
       {},
       [](RunningGateway& g) {
         EXPECT_EQ(
             GameSocket(g, {.from = "127.0.0.5", .origin = "http://elsewhere.example"}).refusal(),
             403);
       },
       "refused 127.0.0.5: foreign origin"},
      {"a foreign origin behind a trusted proxy: the player it names",
       {.options = {"--trusted-proxy", "127.0.0.2"}},
       [](RunningGateway& g) {
         GameSocket refused(g, {.from = "127.0.0.2",
                                .origin = "http://elsewhere.example",
                                .headers = {{"X-Forwarded-For", "198.51.100.7"}}});
         EXPECT_EQ(refused.refusal(), 403);
       },
       "refused 198.51.100.7: foreign origin"},
      {"a foreign host",
       {},
       [](RunningGateway& g) {
         EXPECT_EQ(httpGet(g, "/", {{"Host", "elsewhere.example"}}, "127.0.0.6").status, 403);
       },
       "refused 127.0.0.6: foreign host"},
      {"no HTTP at all",
       {},
       [](RunningGateway& g) { exchangeBytes(g, "HELLO\r\n\r\n", 500ms); },
       "refused 127.0.0.1: bad request: bad method"},
      {"a plain GET of the game's socket",
       {},
       [](RunningGateway& g) {
         EXPECT_EQ(httpGet(g, "/game", {{"Origin", g.origin()}}, "127.0.0.9").status, 426);
       },
       "refused 127.0.0.9: bad request: not a WebSocket handshake"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    RunningGateway gateway(c.setup);
    c.act(gateway);
    EXPECT_TRUE(gateway.waitForLog("trapwalk-web: " + c.line + "\n")) << gateway.log();
  }
}

// Each refusal is either a line of its own or counted in a line that says how many were left
// out; and no second writes more than its share of lines, so a flood cannot fill the disk.
TEST(GatewayRecords, AFloodOfRefusalsLogsABoundedNumberOfLines) {
  RunningGateway gateway({.options = {"--max-per-address", "1"}});
  constexpr const char* kFrom = "127.0.0.7";
  // One game and the spare connections are the address's share; every connection past them is
  // refused as it comes.
  std::vector<BareConnection> held;
  for (int k = 0; k < 1 + 16; ++k) held.emplace_back(gateway, kFrom);
  constexpr int kFlood = 600;
  for (int k = 0; k < kFlood; ++k) BareConnection refused(gateway, kFrom);

  const std::regex single(R"(trapwalk-web: refused 127\.0\.0\.7: connections from one address\n)");
  const std::regex left(R"(trapwalk-web: refused (\d+) more connections in one second, left out)");
  int lines = 0, summaries = 0, left_out = 0;
  for (int tries = 0; tries < 100 && lines + left_out < kFlood; ++tries) {
    std::this_thread::sleep_for(100ms);
    const std::string log = gateway.log();
    lines = static_cast<int>(std::distance(std::sregex_iterator(log.begin(), log.end(), single),
                                           std::sregex_iterator()));
    summaries = left_out = 0;
    for (std::sregex_iterator m(log.begin(), log.end(), left), done; m != done; ++m) {
      ++summaries;
      left_out += std::stoi((*m)[1]);
    }
  }
  EXPECT_EQ(lines + left_out, kFlood) << gateway.log();
  EXPECT_GT(summaries, 0) << "a flood in well under a second leaves some out";
  // Each second holds its share of lines and, if it left some out, the one line that says so.
  EXPECT_LE(lines, kRefusalLinesPerSecond * (summaries + 1)) << gateway.log();
}

std::string winningArrows() {
  const Result<Level> level = readLevelFile(std::string(LEVELS_DIR) + "/level2.lvl");
  if (!level) throw std::runtime_error(level.why());
  const Result<std::string> walk = solveLevel(level->maze);
  if (!walk) throw std::runtime_error(walk.why());
  std::string arrows;
  for (const char step : *walk)
    arrows += step == 'w' ? "\x1bOA" : step == 's' ? "\x1bOB" : step == 'd' ? "\x1bOC" : "\x1bOD";
  return arrows;
}

struct Win {
  const char* name;
  GatewaySetup setup;
  GameSocket::Options socket;
  std::string client;  // the record's client and port, as a pattern
};

TEST(GatewayRecords, AWonGamesRecordNamesItsPlayerAndTheGatewaysLineItsOutcome) {
  // As every hosting path starts it.
  const std::vector<std::string> game{TRAPWALK_BIN, "--keys", "--sandbox", "--log-games"};
  const Win cases[] = {
      {"straight from the player",
       {.game = game},
       {.from = "127.0.0.8"},
       R"(client=127\.0\.0\.8 port=\d+)"},
      {"behind a trusted proxy",
       {.options = {"--trusted-proxy", "127.0.0.2/32"}, .game = game},
       {.from = "127.0.0.2", .headers = {{"X-Forwarded-For", "203.0.113.9"}}},
       R"(client=203\.0\.113\.9 port=unknown)"},
      {"a forged X-Forwarded-For from anyone else",
       {.options = {"--trusted-proxy", "127.0.0.2/32"}, .game = game},
       {.from = "127.0.0.3", .headers = {{"X-Forwarded-For", "203.0.113.10"}}},
       R"(client=127\.0\.0\.3 port=\d+)"},
  };
  const std::string arrows = winningArrows();
  for (const Win& c : cases) {
    SCOPED_TRACE(c.name);
    RunningGateway gateway(c.setup);
    GameSocket socket(gateway, c.socket);
    ASSERT_TRUE(socket.waitFor("(y/N)")) << socket.output();
    socket.sendKeys("y");
    ASSERT_TRUE(socket.waitFor("4")) << socket.output();
    socket.sendKeys("4" + arrows + " ");
    ASSERT_TRUE(gateway.waitForLog(", the game ended\n", 20s)) << gateway.log();
    const std::string log = gateway.log();
    const std::regex record(R"(trapwalk-web: game (\d+): [0-9/]{10} [0-9:]{8} game ended: )" +
                            c.client +
                            R"( game=menu:4 outcome=real-flag steps=\d+ seconds=\d+\.\d{3}\n)");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(log, found, record)) << log;
    const std::regex own("trapwalk-web: game " + found[1].str() +
                         R"( for [0-9.]+: [^\n]*, outcome real-flag, the game ended\n)");
    EXPECT_TRUE(std::regex_search(log, own)) << log;
    EXPECT_EQ(log.find(" game ended: client="), log.rfind(" game ended: client="))
        << "one record line per game";
  }
}

}  // namespace
