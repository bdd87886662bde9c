#include "client_address.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// An environment that holds exactly `variables`.
EnvironmentFn only(std::map<std::string, std::string> variables) {
  return [variables = std::move(variables)](const char* name) -> const char* {
    const auto found = variables.find(name);
    return found == variables.end() ? nullptr : found->second.c_str();
  };
}

// No socket: standard input of a test is not one, and -1 is no descriptor at all.
constexpr int NO_SOCKET = -1;

TEST(ClientAddressTest, EachEnginesVariablesAndTheirOrder) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> env;
    std::string address, port;
  };
  const Case cases[] = {
      {"none", {}, "unknown", "unknown"},
      {"tcpserver",
       {{"TCPREMOTEIP", "203.0.113.7"}, {"TCPREMOTEPORT", "51234"}},
       "203.0.113.7",
       "51234"},
      {"systemd", {{"REMOTE_ADDR", "2001:db8::1"}, {"REMOTE_PORT", "4747"}}, "2001:db8::1", "4747"},
      {"socat", {{"SOCAT_PEERADDR", "198.51.100.2"}, {"SOCAT_PEERPORT", "1"}}, "198.51.100.2", "1"},
      {"the gateway",
       {{"TRAPWALK_CLIENT_ADDR", "192.0.2.1"}, {"TRAPWALK_CLIENT_PORT", "65535"}},
       "192.0.2.1",
       "65535"},
      {"the gateway before any engine",
       {{"TRAPWALK_CLIENT_ADDR", "192.0.2.1"}, {"TCPREMOTEIP", "203.0.113.7"}},
       "192.0.2.1",
       "unknown"},
      {"tcpserver before systemd and socat",
       {{"TCPREMOTEIP", "203.0.113.7"},
        {"REMOTE_ADDR", "192.0.2.9"},
        {"SOCAT_PEERADDR", "192.0.2.8"}},
       "203.0.113.7",
       "unknown"},
      {"an address without its port", {{"REMOTE_ADDR", "192.0.2.1"}}, "192.0.2.1", "unknown"},
      {"a port without its address", {{"REMOTE_PORT", "80"}}, "unknown", "unknown"},
  };
  for (const Case& c : cases) {
    const ClientAddress client = clientAddress(NO_SOCKET, only(c.env));
    EXPECT_EQ(client.address, c.address) << c.what;
    EXPECT_EQ(client.port, c.port) << c.what;
  }
}

// Nothing a variable holds reaches the log but an address or a port number, written anew.
TEST(ClientAddressTest, OnlyAnAddressAndAPortNumberAreBelieved) {
  struct Case {
    std::string address, port;
    std::string want_address, want_port;
  };
  const Case cases[] = {
      {"[2001:db8::1]", "443", "2001:db8::1", "443"},
      {"2001:DB8:0:0:0:0:0:1", "443", "2001:db8::1", "443"},
      {"::ffff:192.0.2.1", "443", "192.0.2.1", "443"},
      {"192.0.2.1 outcome=real-flag", "0", "unknown", "unknown"},
      {"192.0.2.1\n2027/01/01 game ended", "65536", "unknown", "unknown"},
      {"192.0.2.01", "+80", "unknown", "unknown"},
      {"fe80::1%eth0", "80 ", "unknown", "unknown"},
      {"", "-1", "unknown", "unknown"},
      {"localhost", "08x", "unknown", "unknown"},
      {std::string(5000, '1'), std::string(5000, '1'), "unknown", "unknown"},
  };
  for (const Case& c : cases) {
    const ClientAddress client =
        clientAddress(NO_SOCKET, only({{"REMOTE_ADDR", c.address}, {"REMOTE_PORT", c.port}}));
    EXPECT_EQ(client.address, c.want_address) << c.address;
    EXPECT_EQ(client.port, c.want_port) << c.port;
  }
}

// The connection an engine hands over says who is on the other end, whatever a variable claims.
TEST(ClientAddressTest, AnInternetSocketsPeerWinsOverTheVariables) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof at;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &size), 0);
  const int player = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(::connect(player, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  const int game = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  ASSERT_GE(game, 0);
  sockaddr_in mine{};
  size = sizeof mine;
  ASSERT_EQ(::getsockname(player, reinterpret_cast<sockaddr*>(&mine), &size), 0);

  const ClientAddress client =
      clientAddress(game, only({{"TCPREMOTEIP", "203.0.113.7"}, {"TCPREMOTEPORT", "9"}}));
  EXPECT_EQ(client.address, "127.0.0.1");
  EXPECT_EQ(client.port, std::to_string(ntohs(mine.sin_port)));

  // A local socket names no address: the variables say who it is.
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  EXPECT_EQ(clientAddress(pair[0], only({{"TCPREMOTEIP", "203.0.113.7"}})).address, "203.0.113.7");
  for (const int fd : {listener, player, game, pair[0], pair[1]}) ::close(fd);
}

}  // namespace
