// The gateway's limits on what a client may hold and send: games and connections per address,
// the size message, and the command line's ranges.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "admission.hpp"
#include "options.hpp"
#include "size_message.hpp"

namespace {

// Each refusal an admission reports, as "ADDRESS: LIMIT".
struct Refusals {
  std::vector<std::string> seen;
  Admission::Refused sink() {
    return [this](const std::string& address, std::string_view limit) {
      seen.push_back(address + ": " + std::string(limit));
    };
  }
};

TEST(Admission, GamesPerAddressThenPerServerAndFreedAgain) {
  Refusals refusals;
  Admission admission({3, 2, 100}, refusals.sink());
  std::vector<Counted> games;
  const auto take = [&](const char* address) -> std::string {
    auto game = admission.admit(address);
    if (!game) return game.why();
    games.push_back(std::move(*game));
    return "";
  };
  EXPECT_EQ(take("10.0.0.1"), "");
  EXPECT_EQ(take("10.0.0.1"), "");
  EXPECT_EQ(take("10.0.0.1"), "too many games from your address (2); end one first");
  EXPECT_EQ(take("10.0.0.2"), "");
  EXPECT_EQ(take("10.0.0.3"), "the server is full (3 games); try again later");
  EXPECT_EQ(admission.games(), 3);
  games.erase(games.begin());
  EXPECT_EQ(take("10.0.0.3"), "");
  EXPECT_EQ(take("10.0.0.1"), "the server is full (3 games); try again later");
  EXPECT_EQ(refusals.seen,
            (std::vector<std::string>{"10.0.0.1: games from one address", "10.0.0.3: server full",
                                      "10.0.0.1: server full"}));
  games.clear();
  EXPECT_EQ(admission.games(), 0);
}

TEST(Admission, ConnectionsPerAddressHaveRoomBeyondTheGamesAndCountWhileHeld) {
  Refusals refusals;
  Admission admission({100, 2, 1000}, refusals.sink());
  std::vector<Counted> held;
  for (int k = 0; k < 2 + kSpareConnections; ++k) {
    auto count = admission.connect("10.0.0.1");
    ASSERT_TRUE(count) << k;
    held.push_back(std::move(*count));
  }
  EXPECT_EQ(admission.connections(), 2 + kSpareConnections);
  EXPECT_EQ(admission.connect("10.0.0.1").why(), "connections from one address");
  EXPECT_TRUE(admission.connect("10.0.0.2"));
  EXPECT_EQ(admission.connections(), 2 + kSpareConnections)
      << "a count let go gives its place back";
  held.pop_back();
  EXPECT_TRUE(admission.connect("10.0.0.1"));
  held.clear();
  EXPECT_EQ(admission.connections(), 0);
  EXPECT_EQ(refusals.seen, std::vector<std::string>{"10.0.0.1: connections from one address"});
}

TEST(Admission, OneAddressHoldsAtMostHalfOfAllConnections) {
  Refusals refusals;
  Admission admission({100, 1000, 10}, refusals.sink());
  std::vector<Counted> held;
  for (const char* address : {"10.0.0.1", "10.0.0.1", "10.0.0.1", "10.0.0.1", "10.0.0.1",
                              "10.0.0.2", "10.0.0.2", "10.0.0.2", "10.0.0.2", "10.0.0.3"}) {
    auto count = admission.connect(address);
    ASSERT_TRUE(count) << address << " at " << held.size();
    held.push_back(std::move(*count));
  }
  EXPECT_EQ(admission.connect("10.0.0.4").why(), "connections in all");
  held.erase(held.begin());
  EXPECT_TRUE(admission.connect("10.0.0.4"));
  EXPECT_EQ(refusals.seen, std::vector<std::string>{"10.0.0.4: connections in all"});
  Admission from_one({100, 1000, 10});
  std::vector<Counted> one;
  for (int k = 0; k < 5; ++k) one.push_back(std::move(*from_one.connect("10.0.0.1")));
  EXPECT_EQ(from_one.connect("10.0.0.1").why(), "connections from one address");
}

TEST(Admission, DescriptorsBoundTheConnectionsSoThatEachCanBeAGame) {
  EXPECT_EQ(connectionsWithin(kFixedDescriptors), 0);
  EXPECT_EQ(connectionsWithin(kFixedDescriptors + kDescriptorsPerGame - 1), 0);
  EXPECT_EQ(connectionsWithin(kFixedDescriptors + kDescriptorsPerGame), 1);
  EXPECT_EQ(connectionsWithin(0), 0);
  EXPECT_EQ(connectionsWithin(16384), (16384 - kFixedDescriptors) / kDescriptorsPerGame);
  EXPECT_EQ(connectionsWithin(std::numeric_limits<long>::max()), std::numeric_limits<int>::max());
}

TEST(SizeMessage, OnlyAnObjectOfTwoWholeNumbersInRange) {
  EXPECT_EQ(parseSize(R"({"cols": 80, "rows": 24})"), (TerminalSize{80, 24}));
  EXPECT_EQ(parseSize(R"( {"rows":1,"cols":1000} )"), (TerminalSize{1000, 1}));
  EXPECT_EQ(parseSize(R"({"cols": 1000, "rows": 500})"), (TerminalSize{1000, 500}));
  for (const char* wrong :
       {"", "80x24", "[80, 24]", R"({"cols": 80})", R"({"cols": 80, "rows": 24, "x": 1})",
        R"({"cols": 0, "rows": 24})", R"({"cols": 1001, "rows": 24})",
        R"({"cols": 80, "rows": 501})", R"({"cols": 80.5, "rows": 24})",
        R"({"cols": "80", "rows": 24})", R"({"cols": true, "rows": 24})",
        R"({"cols": -80, "rows": 24})", R"({"cols": 99999999999999999999, "rows": 24})",
        R"({"cols": 80, "rows": 24)", R"({"cols": 80, "rows": 24}{})"}) {
    EXPECT_EQ(parseSize(wrong), std::nullopt) << wrong;
  }
}

TEST(Options, DefaultsAndTheGameAfterTheSeparator) {
  const auto s = parseOptions({"--port", "9000", "--", "/bin/true", "--keys"}, "web");
  ASSERT_TRUE(s) << s.why();
  EXPECT_EQ(s->port, 9000);
  EXPECT_EQ(allowedHosts(*s, 9000), (std::set<std::string>{"127.0.0.1:9000", "localhost:9000"}));
  EXPECT_EQ(allowedHosts(*s, 8123), (std::set<std::string>{"127.0.0.1:8123", "localhost:8123"}))
      << "the port listened on, which systemd may have chosen";
  EXPECT_EQ(s->command, (std::vector<std::string>{"/bin/true", "--keys"}));
  EXPECT_EQ(s->page_folder, "web");
}

// Every number at its documented bounds and one past each: the bounds taken, the others refused
// with the range in the message.
TEST(Options, EachNumberAtAndJustPastItsBounds) {
  struct Bounds {
    const char* option;
    int Settings::*field;
    int low, high;
  };
  const Bounds options[] = {
      {"--port", &Settings::port, 1, 65535},
      {"--max-games", &Settings::max_games, 1, 100000},
      {"--max-per-address", &Settings::max_per_address, 1, 100000},
      {"--idle-timeout", &Settings::idle_seconds, 1, 86400},
      {"--run-time", &Settings::run_seconds, 1, 604800},
  };
  for (const auto& [option, field, low, high] : options) {
    for (int taken : {low, high}) {
      const auto s = parseOptions({option, std::to_string(taken), "--", "/bin/true"}, "web");
      ASSERT_TRUE(s) << option << " " << taken << ": " << s.why();
      EXPECT_EQ((*s).*field, taken) << option;
    }
    const std::string range = std::string(option) + " wants a whole number from " +
                              std::to_string(low) + " to " + std::to_string(high) + ", not '";
    for (int refused : {low - 1, high + 1}) {
      const auto s = parseOptions({option, std::to_string(refused), "--", "/bin/true"}, "web");
      ASSERT_FALSE(s) << option << " " << refused;
      EXPECT_EQ(s.why(), range + std::to_string(refused) + "'");
    }
    for (const char* wrong : {"", " 1", "1 ", "+1", "1.0", "0x10", "1e3", "-0", "99999999999"}) {
      const auto s = parseOptions({option, wrong, "--", "/bin/true"}, "web");
      ASSERT_FALSE(s) << option << " '" << wrong << "'";
      EXPECT_EQ(s.why(), range + wrong + "'");
    }
  }
}

TEST(Options, AnOriginIsOneHostAndPortOfAtMost255Bytes) {
  const std::string longest = std::string(250, 'a') + ":8080";
  for (const std::string& taken : {longest, std::string("games.example.org"),
                                   std::string("[::1]:8080"), std::string("localhost:8080")}) {
    const auto s = parseOptions({"--origin", taken, "--", "/bin/true"}, "web");
    ASSERT_TRUE(s) << taken << ": " << s.why();
    EXPECT_EQ(s->origins, std::vector<std::string>{taken});
  }
  for (const std::string& refused :
       {longest + "0", std::string(""), std::string("http://localhost:8080"),
        std::string("user@localhost:8080"), std::string("localhost:8080/"),
        std::string("localhost:8080?x"), std::string("localhost:8080#x"),
        std::string("local host:8080")}) {
    const auto s = parseOptions({"--origin", refused, "--", "/bin/true"}, "web");
    ASSERT_FALSE(s) << refused;
    EXPECT_EQ(s.why(), "--origin wants HOST:PORT, not '" + refused + "'");
  }
  for (const char* control : {"localhost:8080\r\nX: y", "localhost\t:8080"}) {
    const auto s = parseOptions({"--origin", control, "--", "/bin/true"}, "web");
    ASSERT_FALSE(s) << control;
    EXPECT_EQ(s.why().find_first_of("\r\n\t"), std::string::npos) << s.why();
  }
  const auto two = parseOptions(
      {"--origin", "a.example:1", "--origin", "b.example:2", "--", "/bin/true"}, "web");
  ASSERT_TRUE(two) << two.why();
  EXPECT_EQ(allowedHosts(*two, 8080), (std::set<std::string>{"a.example:1", "b.example:2"}));
}

TEST(Options, WrongCommandLinesSayWhat) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"--port", "0", "--", "/bin/true"}, "--port wants a whole number from 1 to 65535, not '0'"},
      {{"--max-games", "12x", "--", "/bin/true"},
       "--max-games wants a whole number from 1 to 100000, not '12x'"},
      {{"--origin", "a/b", "--", "/bin/true"}, "--origin wants HOST:PORT, not 'a/b'"},
      {{"--port"}, "--port wants a value"},
      {{"--colour", "--", "/bin/true"}, "unknown option '--colour'"},
      {{"--port", "9000"}, "no game: put it after --"},
      {{"--"}, "no game after --"},
      {{"--", "/no/such/game"}, "no game at '/no/such/game'"},
      {{"--", ""}, "no game at ''"},
      {{"--colour\nx", "--", "/bin/true"}, "unknown option '--colour\\x0ax'"},
      {{"--port", "8\r\x7f", "--", "/bin/true"},
       "--port wants a whole number from 1 to 65535, not '8\\x0d\\x7f'"},
  };
  for (const auto& [args, why] : cases) {
    const auto s = parseOptions(args, "web");
    ASSERT_FALSE(s) << why;
    EXPECT_EQ(s.why(), why);
  }
}

}  // namespace
