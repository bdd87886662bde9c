// Each way a game's connection ends, through a real gateway: the closing code and reason the page
// reads, and the one line the log gets for a game, ending in how it ended.
#include <gtest/gtest.h>

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <thread>

#include "running_gateway.hpp"

namespace {

using namespace std::chrono_literals;

// A game ended by the gateway's hangup of its terminal: it dies of the SIGHUP, or, when the hangup
// woke it before the signal came, ends on the end of its input or a failed write.
constexpr const char* kHungUp = "(signal SIGHUP|exit [01])";

// The log's line for the one game of the test, which must end in status (a pattern) and how.
void expectGameLine(RunningGateway& gateway, const std::string& status, const std::string& how) {
  const std::string ending = ", " + how + "\n";
  ASSERT_TRUE(gateway.waitForLog(ending, 15s)) << "no game ending '" << ending << "' in\n"
                                               << gateway.log();
  const std::regex line(
      R"(trapwalk-web: game \d+ for 127\.0\.0\.1: \d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ )"
      R"(to \d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ, \d+\.\d s, )" +
      status + ", no record, " + how + "\n");
  EXPECT_TRUE(std::regex_search(gateway.log(), line)) << gateway.log();
}

// A game that has said it is ready.
GameSocket& ready(GameSocket& game) {
  EXPECT_TRUE(game.opened()) << game.refusal();
  EXPECT_TRUE(game.waitFor("ready")) << game.output();
  return game;
}

struct Ending {
  const char* name;
  GatewaySetup setup;
  // Plays until the end; returns how the page saw its socket close.
  std::function<Closing(RunningGateway&)> play;
  Closing seen;        // code 0: the page sees the connection dropped, whatever it reads
  const char* status;  // the game's end in the log, a pattern; nullptr: no game, no line
  const char* how;
};

TEST(Ending, EachWayGivesItsClosingCodeAndLogLine) {
  const Ending cases[] = {
      {"the game ends",
       {},
       [](RunningGateway& g) {
         GameSocket game(g);
         ready(game).sendKeys("end\r");
         return game.closing();
       },
       {1000, "the game ended"},
       "exit 0",
       "the game ended"},
      {"the page closes its socket",
       {},
       [](RunningGateway& g) {
         GameSocket game(g);
         ready(game).close(1000);
         return Closing{1000, ""};
       },
       {1000, ""},
       kHungUp,
       "the connection closed with code 1000"},
      {"the page closes with a code of its own",
       {},
       [](RunningGateway& g) {
         GameSocket game(g);
         ready(game).close(4321);
         return Closing{4321, ""};
       },
       {4321, ""},
       kHungUp,
       "the connection closed with code 4321"},
      {"the page drops the connection",
       {},
       [](RunningGateway& g) {
         GameSocket game(g);
         ready(game).drop();
         return Closing{};
       },
       {},
       kHungUp,
       "the connection closed with code 1006"},
      {"a message over 4 KiB",
       {},
       [](RunningGateway& g) {
         GameSocket game(g);
         ready(game).sendKeys(std::string(4097, 'x'));
         return game.closing();
       },
       {1009, ""},
       kHungUp,
       "the connection closed with code 1009"},
      {"a message over 4 KiB in frames of 1 KiB",
       {},
       [](RunningGateway& g) {
         GameSocket game(g, {.frame_bytes = 1024});
         ready(game).sendKeys(std::string(4097, 'x'));
         return game.closing();
       },
       {1009, ""},
       kHungUp,
       "the connection closed with code 1009"},
      {"a message of 4 KiB in frames is keys",
       {},
       [](RunningGateway& g) {
         GameSocket game(g, {.frame_bytes = 1000});
         ready(game).sendKeys(std::string(4091, 'x') + "\rend\r");
         return game.closing();
       },
       {1000, "the game ended"},
       "exit 0",
       "the game ended"},
      {"a text message that is no size",
       {},
       [](RunningGateway& g) {
         GameSocket game(g);
         ready(game).sendText("{\"cols\": 80}");
         return game.closing();
       },
       {1008, "a message that is neither keys nor a size"},
       kHungUp,
       "a message that is neither keys nor a size"},
      {"a first message that is no size",
       {},
       [](RunningGateway& g) {
         GameSocket game(g, {.send_size = false});
         game.sendText("80x24");
         return game.closing();
       },
       {1008, "the first message must be the terminal's size"},
       nullptr,
       nullptr},
      {"keys before the size",
       {},
       [](RunningGateway& g) {
         GameSocket game(g, {.send_size = false});
         game.sendKeys("{\"cols\": 80, \"rows\": 24}");
         return game.closing();
       },
       {1008, "the first message must be the terminal's size"},
       nullptr,
       nullptr},
      {"past the gateway's run time",
       {.options = {"--run-time", "1"}},
       [](RunningGateway& g) {
         GameSocket game(g);
         return ready(game).closing();
       },
       {1008, "the game ran out of time"},
       kHungUp,
       "the game ran out of time"},
      {"a page that stops reading",
       {.options = {"--idle-timeout", "1"},
        .game = {"/bin/sh", "-c", "echo ready; exec cat /dev/zero"}},
       [](RunningGateway& g) {
         GameSocket game(g, {.receive_buffer = 4096});
         ready(game);
         // Reads nothing more: the gateway's send waits, and past the idle timeout it drops the
         // page. Then what was sent is read, up to the end.
         EXPECT_TRUE(g.waitForLog("the page stopped reading", 15s)) << g.log();
         game.closing(20s);
         return Closing{};
       },
       {},
       kHungUp,
       "the page stopped reading"},
      {"the server stops",
       {},
       [](RunningGateway& g) {
         GameSocket game(g);
         ready(game);
         EXPECT_EQ(g.stop(), 0);
         return game.closing();
       },
       {1001, ""},
       kHungUp,
       "the server stopped"},
      {"past the games of one address",
       {.options = {"--max-per-address", "1"}},
       [](RunningGateway& g) {
         GameSocket first(g);
         ready(first);
         GameSocket second(g);
         const Closing seen = second.closing();
         EXPECT_EQ(g.stop(), 0);
         EXPECT_NE(g.log().find("trapwalk-web: refused 127.0.0.1: games from one address\n"),
                   std::string::npos)
             << g.log();
         return seen;
       },
       {1013, "too many games from your address (1); end one first"},
       kHungUp,
       "the server stopped"},
      {"past the games of the server",
       {.options = {"--max-games", "1"}},
       [](RunningGateway& g) {
         GameSocket first(g);
         ready(first);
         GameSocket second(g, {.from = "127.0.0.2"});
         const Closing seen = second.closing();
         EXPECT_EQ(g.stop(), 0);
         EXPECT_NE(g.log().find("trapwalk-web: refused 127.0.0.2: server full\n"),
                   std::string::npos)
             << g.log();
         return seen;
       },
       {1013, "the server is full (1 games); try again later"},
       kHungUp,
       "the server stopped"},
  };
  for (const Ending& c : cases) {
    SCOPED_TRACE(c.name);
    RunningGateway gateway(c.setup);
    const Closing seen = c.play(gateway);
    if (c.seen.code != 0) {
      EXPECT_EQ(seen, c.seen);
    }
    if (c.status != nullptr) {
      expectGameLine(gateway, c.status, c.how);
    } else {
      std::this_thread::sleep_for(200ms);
      EXPECT_EQ(gateway.log().find("trapwalk-web: game "), std::string::npos) << gateway.log();
    }
  }
}

TEST(Ending, AGameThatCannotStartIsRefusedAndLogged) {
  const auto game =
      std::filesystem::temp_directory_path() / ("trapwalk-gone-" + std::to_string(::getpid()));
  std::ofstream(game) << "#!/bin/sh\n";
  std::filesystem::permissions(game, std::filesystem::perms::owner_all);
  RunningGateway gateway({.game = {game.string()}});
  std::filesystem::remove(game);
  GameSocket socket(gateway);
  EXPECT_EQ(socket.closing(), (Closing{1013, "no game could be started; try again later"}));
  EXPECT_TRUE(gateway.waitForLog("trapwalk-web: no game for 127.0.0.1: " + game.string() +
                                 ": No such file or directory\n"))
      << gateway.log();
}

TEST(Ending, ASocketThatSendsNoSizeIsClosedAfterTenSeconds) {
  RunningGateway gateway;
  GameSocket game(gateway, {.send_size = false});
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(game.closing(20s), (Closing{1008, "no terminal size came"}));
  EXPECT_GE(std::chrono::steady_clock::now() - started, 9s);
}

// Seconds since the epoch of a log's time stamp, 2027-01-02T00:18:56Z.
time_t stampSeconds(const std::string& stamp) {
  std::tm utc{};
  EXPECT_NE(::strptime(stamp.c_str(), "%Y-%m-%dT%H:%M:%SZ", &utc), nullptr) << stamp;
  return ::timegm(&utc);
}

// The times a game's line gives agree with each other: an operator who looks for what ran when
// reads the end, not only the start. The game lasts well over a second, so that its end falls in
// another second than its start.
TEST(Ending, AGamesLineGivesItsStartItsEndAndTheTimeBetween) {
  RunningGateway gateway({.game = {"/bin/sh", "-c", "echo ready; sleep 1.5"}});
  GameSocket game(gateway);
  ASSERT_TRUE(game.waitFor("ready")) << game.output();
  EXPECT_EQ(game.closing(), (Closing{1000, "the game ended"}));
  ASSERT_TRUE(gateway.waitForLog(", the game ended\n", 15s)) << gateway.log();
  const std::regex times(R"(: (\S+Z) to (\S+Z), (\d+\.\d) s, exit 0, )");
  std::smatch found;
  const std::string log = gateway.log();
  ASSERT_TRUE(std::regex_search(log, found, times)) << log;
  const double seconds = std::stod(found[3]);
  EXPECT_GE(seconds, 1.4) << log;
  // Whole seconds apart, each stamp cut down to its second: within a second of the time given.
  const double between = static_cast<double>(stampSeconds(found[2]) - stampSeconds(found[1]));
  EXPECT_LT(std::abs(between - seconds), 1.1) << log;
}

// Ctrl-C where the gateway runs in a terminal, and the terminal closed, stop it as systemd's
// SIGTERM does: every game told that the server stopped, then status 0. Dying of the signal would
// drop every page without a word.
TEST(Ending, EachStopSignalStopsTheGatewayAsSigtermDoes) {
  for (const auto& [signal, name] :
       {std::pair{SIGTERM, "SIGTERM"}, std::pair{SIGINT, "SIGINT"}, std::pair{SIGHUP, "SIGHUP"}}) {
    SCOPED_TRACE(name);
    RunningGateway gateway;
    GameSocket game(gateway);
    ready(game);
    ASSERT_EQ(::kill(gateway.pid(), signal), 0);
    EXPECT_EQ(game.closing(), (Closing{1001, ""}));
    EXPECT_EQ(gateway.stop(), 0);
    expectGameLine(gateway, kHungUp, "the server stopped");
    EXPECT_NE(gateway.log().find("trapwalk-web: stopped\n"), std::string::npos) << gateway.log();
  }
}

}  // namespace
