// A gateway behind a proxy, through a real gateway: X-Forwarded-For believed from a trusted proxy,
// so that the games of each player behind it are counted and logged as that player's, and ignored
// from anyone else, so that a player who writes the header gains nothing. The proxy is 127.0.0.2,
// which loopback answers from as it does from 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <thread>

#include "admission.hpp"
#include "running_gateway.hpp"

namespace {

using namespace std::chrono_literals;

constexpr const char* kProxy = "127.0.0.2";
const Closing kShareUsed{1013, "too many games from your address (1); end one first"};

GatewaySetup behindAProxy() {
  return {.options = {"--trusted-proxy", std::string(kProxy) + "/32", "--max-per-address", "1"}};
}

GameSocket::Options naming(const std::string& forwarded, const std::string& from) {
  return {.from = from, .headers = {{"X-Forwarded-For", forwarded}}};
}

void end(GameSocket& game) {
  game.sendKeys("end\r");
  EXPECT_EQ(game.closing().code, 1000);
}

// The addresses the log's game lines name, in order, once `games` of them are there.
std::vector<std::string> loggedPlayers(RunningGateway& gateway, std::size_t games) {
  const std::regex line(R"(trapwalk-web: game \d+ for ([^ ]+): )");
  std::vector<std::string> players;
  for (int tries = 0; tries < 100 && players.size() < games; ++tries) {
    if (tries > 0) std::this_thread::sleep_for(50ms);
    const std::string log = gateway.log();
    players.clear();
    for (std::sregex_iterator m(log.begin(), log.end(), line), done; m != done; ++m)
      players.push_back((*m)[1]);
  }
  std::sort(players.begin(), players.end());
  return players;
}

TEST(ForwardedFor, FromATrustedProxyNamesThePlayerWhoseShareIsItsOwn) {
  RunningGateway gateway(behindAProxy());
  GameSocket first(gateway, naming("198.51.100.1", kProxy));
  GameSocket second(gateway, naming("203.0.113.9, 198.51.100.2", kProxy));
  EXPECT_TRUE(first.waitFor("ready")) << first.output();
  EXPECT_TRUE(second.waitFor("ready")) << "another player behind the same proxy";
  GameSocket again(gateway, naming("198.51.100.1", kProxy));
  EXPECT_EQ(again.closing(), kShareUsed);
  end(first);
  end(second);
  EXPECT_EQ(loggedPlayers(gateway, 2), (std::vector<std::string>{"198.51.100.1", "198.51.100.2"}))
      << gateway.log();
}

TEST(ForwardedFor, FromAnyoneElseIsIgnored) {
  RunningGateway gateway(behindAProxy());
  GameSocket first(gateway, naming("198.51.100.3", "127.0.0.1"));
  EXPECT_TRUE(first.waitFor("ready")) << first.output();
  GameSocket spoofed(gateway, naming("198.51.100.4", "127.0.0.1"));
  EXPECT_EQ(spoofed.closing(), kShareUsed) << "a second address written gains a second game";
  end(first);
  EXPECT_EQ(loggedPlayers(gateway, 1), (std::vector<std::string>{"127.0.0.1"})) << gateway.log();
}

TEST(ForwardedFor, ATrustedProxysConnectionsAreNoOneAddresssShare) {
  RunningGateway gateway(behindAProxy());
  // One game and the spare connections are an address's share: more are closed at once.
  const int share = 1 + kSpareConnections;
  auto keptOf = [&](const std::string& from) {
    std::vector<BareConnection> held;
    for (int k = 0; k < share + 10; ++k) held.emplace_back(gateway, from);
    std::this_thread::sleep_for(1s);
    return std::count_if(held.begin(), held.end(),
                         [](const BareConnection& c) { return !c.closedByGateway(); });
  };
  EXPECT_EQ(keptOf("127.0.0.1"), share);
  EXPECT_EQ(keptOf(kProxy), share + 10);
}

}  // namespace
