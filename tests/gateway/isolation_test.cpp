// How the gateway comes by its socket, and what its games may reach: a socket systemd passes
// (so that the service needs no network of its own) or one it binds, and each game's terminal
// closed to every other process once the game holds it, at the size of the player's window.
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "running_gateway.hpp"

namespace {

// Plays one line with the echo game from address.
void expectPlayable(const RunningGateway& gateway, GameSocket::Options options = {}) {
  GameSocket game(gateway, std::move(options));
  ASSERT_TRUE(game.opened()) << game.refusal();
  ASSERT_TRUE(game.waitFor("ready")) << game.output();
  game.sendKeys("hello\r");
  EXPECT_TRUE(game.waitFor("got hello")) << game.output();
  game.sendKeys("end\r");
  EXPECT_EQ(game.closing(), (Closing{1000, "the game ended"}));
}

TEST(Listening, ServesOnThePassedSocketWithNoNetworkOfItsOwn) {
  if (!canIsolateNetwork()) GTEST_SKIP() << "no network namespaces for the tests here";
  RunningGateway gateway({.own_network = true});
  EXPECT_TRUE(gateway.waitForLog("on http://" + gateway.host() + "/")) << gateway.log();
  expectPlayable(gateway);
}

TEST(Listening, BindsItsOwnPortWhenNoSocketIsPassed) {
  RunningGateway gateway({.listen = Listen::Itself});
  EXPECT_TRUE(gateway.waitForLog("on http://" + gateway.host() + "/")) << gateway.log();
  expectPlayable(gateway);
}

TEST(Listening, ThePageIsAllowedUnderThePortOfThePassedSocket) {
  // --port names another port: the socket passed decides, and so the hosts allowed by default.
  RunningGateway gateway({.options = {"--port", "1"}});
  expectPlayable(gateway);
  EXPECT_EQ(httpGet(gateway, "/", {{"Host", "127.0.0.1:1"}}).status, 403);
}

TEST(Listening, APassedSocketThatIsNotOneListeningTcpSocketIsRefused) {
  const int datagrams = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(datagrams, 0);
  const Finished run = runGateway({"--", "/bin/true"}, datagrams);
  ::close(datagrams);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "trapwalk-web: the socket systemd passed is not a listening TCP socket\n");
}

TEST(Isolation, AGamesTerminalIsClosedToOtherProcessesOnceTheGameHoldsIt) {
  RunningGateway gateway({.game = {"/bin/sh", "-c", "tty; read -r line; echo \"got $line\""}});
  GameSocket game(gateway);
  ASSERT_TRUE(game.waitFor("\r\n")) << game.output();
  const std::string terminal = game.output().substr(0, game.output().find('\r'));
  ASSERT_EQ(terminal.rfind("/dev/pts/", 0), 0u) << terminal;
  struct stat node {};
  ASSERT_EQ(::stat(terminal.c_str(), &node), 0) << terminal;
  EXPECT_EQ(node.st_mode & 07777, 0u) << "the mode of " << terminal;
  // The game itself keeps the use of it.
  game.sendKeys("keys\r");
  EXPECT_TRUE(game.waitFor("got keys")) << game.output();
  EXPECT_EQ(game.closing().code, 1000);
}

// A game lays its screen out for the size its terminal says: any other draws past the player's
// window or leaves part of it blank. The size of the first message, then each resize, the
// largest and the smallest a page may send among them.
TEST(GameTerminal, HasThePagesSizeFromTheStartAndAfterEachResize) {
  RunningGateway gateway(
      {.game = {"/bin/sh", "-c",
                "echo ready; while read -r line; do echo \"size $(stty size)\"; done"}});
  GameSocket game(gateway, {.cols = 100, .rows = 30});
  ASSERT_TRUE(game.waitFor("ready")) << game.output();
  game.sendKeys("\r");
  EXPECT_TRUE(game.waitFor("size 30 100\r\n")) << game.output();
  for (const auto& [cols, rows] : {std::pair{1000, 500}, std::pair{1, 1}, std::pair{132, 43}}) {
    const std::string size = std::to_string(rows) + " " + std::to_string(cols);
    game.sendText(R"({"cols": )" + std::to_string(cols) + R"(, "rows": )" + std::to_string(rows) +
                  "}");
    game.sendKeys("\r");
    EXPECT_TRUE(game.waitFor("size " + size + "\r\n")) << game.output();
  }
}

}  // namespace
