// The gateway's limits on connections, through a real gateway: one address holding many bare
// connections, or many addresses together, must leave room for others and for games.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "admission.hpp"
#include "running_gateway.hpp"

namespace {

// With 512 descriptors, (512 - 64) / 4 connections in all, one address at most half of them:
// more than an address's default share.
constexpr long kOpenFiles = 512;
constexpr int kConnections =
    static_cast<int>((kOpenFiles - kFixedDescriptors) / kDescriptorsPerGame);

// Opens n bare connections from address; waits until the gateway has closed all it will not
// keep, and returns them.
std::vector<BareConnection> hold(const RunningGateway& gateway, const std::string& address, int n,
                                 int kept) {
  std::vector<BareConnection> connections;
  for (int k = 0; k < n; ++k) connections.emplace_back(gateway, address);
  // Well within the time the gateway gives a request, after which it would close them anyway.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  auto open = [&] {
    return std::count_if(connections.begin(), connections.end(),
                         [](const BareConnection& c) { return !c.closedByGateway(); });
  };
  while (open() > kept && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(open(), kept) << "connections from " << address << " the gateway kept";
  return connections;
}

// Whether a player at address gets the page's icon and a game.
void expectServed(const RunningGateway& gateway, const std::string& address) {
  const HttpReply icon = httpGet(gateway, "/favicon.svg", {}, address);
  EXPECT_EQ(icon.status, 200) << "the icon for " << address;
  EXPECT_EQ(icon.body, "favicon.svg");
  GameSocket game(gateway, {.from = address});
  ASSERT_TRUE(game.opened()) << "a game for " << address << ": " << game.refusal();
  EXPECT_TRUE(game.waitFor("ready")) << game.output();
  game.sendKeys("end\r");
  EXPECT_EQ(game.closing().code, 1000);
}

struct OneAddressCase {
  const char* name;
  std::vector<std::string> options;
  int kept;
};

TEST(Connections, OneAddressFloodingLeavesAnotherItsPageAndAGame) {
  const OneAddressCase cases[] = {
      {"its games and the spare ones", {"--max-per-address", "3"}, 3 + kSpareConnections},
      {"the default share", {}, 16 + kSpareConnections},
      {"half of all connections", {"--max-per-address", "1000"}, kConnections / 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunningGateway gateway({.options = c.options, .open_files = kOpenFiles});
    const auto flood = hold(gateway, "127.0.0.1", 300, c.kept);
    expectServed(gateway, "127.0.0.2");
  }
}

TEST(Connections, ManyAddressesTogetherHoldNoMoreThanEveryOneCouldPlay) {
  RunningGateway gateway({.options = {"--max-per-address", "1000"}, .open_files = kOpenFiles});
  EXPECT_TRUE(gateway.waitForLog(std::to_string(kConnections) + " connections")) << gateway.log();
  GameSocket playing(gateway, {.from = "127.0.0.9"});
  ASSERT_TRUE(playing.waitFor("ready"));
  // Half of the rest from each of two addresses, then more from others: all closed at once.
  const int half = kConnections / 2;
  auto first = hold(gateway, "127.0.0.1", half, half);
  auto second = hold(gateway, "127.0.0.2", half, half - 1);
  const auto third = hold(gateway, "127.0.0.3", 100, 0);
  // The game holds its descriptors still; a connection given back lets another player in.
  playing.sendKeys("still here\r");
  EXPECT_TRUE(playing.waitFor("got still here")) << playing.output();
  first.clear();
  expectServed(gateway, "127.0.0.4");
  EXPECT_EQ(gateway.stop(), 0);
  EXPECT_NE(gateway.log().find("connections in all"), std::string::npos) << gateway.log();
}

}  // namespace
