// What a connection does after each kind of answer, through a real gateway: a refusal ends the
// connection after it is sent, and nothing sent behind the refused request is answered; a file
// served leaves it open for the next request.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "running_gateway.hpp"

namespace {

// The status lines among what was read (no body here holds "HTTP/1.").
std::vector<std::string> statusLines(const std::string& received) {
  std::vector<std::string> lines;
  for (std::size_t at = received.find("HTTP/1."); at != std::string::npos;
       at = received.find("HTTP/1.", at + 1))
    lines.push_back(received.substr(at, received.find("\r\n", at) - at));
  return lines;
}

struct AfterAnswer {
  const char* name;
  std::string request;  // followed by a request for the page on the same connection
  std::vector<std::string> statuses;
  bool closed;
};

TEST(HttpConnection, ARefusedRequestEndsItsConnectionAndWhatFollowsIsNotAnswered) {
  RunningGateway gateway;
  const std::string host = "Host: " + gateway.host() + "\r\n";
  const std::string upgrade =
      "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
  const std::string page = "GET / HTTP/1.1\r\n" + host + "\r\n";
  const AfterAnswer cases[] = {
      {"a file, then the page",
       "GET /favicon.svg HTTP/1.1\r\n" + host + "\r\n",
       {"HTTP/1.1 200 OK", "HTTP/1.1 200 OK"},
       false},
      {"not found", "GET /nothing HTTP/1.1\r\n" + host + "\r\n", {"HTTP/1.1 404 Not Found"}, true},
      {"a foreign host",
       "GET / HTTP/1.1\r\nHost: evil.example\r\n\r\n",
       {"HTTP/1.1 403 Forbidden"},
       true},
      {"two hosts",
       "GET / HTTP/1.1\r\n" + host + host + "\r\n",
       {"HTTP/1.1 400 Bad Request"},
       true},
      {"no host", "GET / HTTP/1.1\r\n\r\n", {"HTTP/1.1 400 Bad Request"}, true},
      {"HEAD", "HEAD / HTTP/1.1\r\n" + host + "\r\n", {"HTTP/1.1 405 Method Not Allowed"}, true},
      {"POST",
       "POST / HTTP/1.1\r\n" + host + "Content-Length: 0\r\n\r\n",
       {"HTTP/1.1 405 Method Not Allowed"},
       true},
      {"the game's path without an upgrade",
       "GET /game HTTP/1.1\r\n" + host + "Origin: " + gateway.origin() + "\r\n\r\n",
       {"HTTP/1.1 426 Upgrade Required"},
       true},
      {"a game for a foreign origin",
       "GET /game HTTP/1.1\r\n" + host + upgrade + "Origin: http://evil.example\r\n\r\n",
       {"HTTP/1.1 403 Forbidden"},
       true},
      {"HTTP/1.0, which closes after its answer",
       "GET / HTTP/1.0\r\n" + host + "\r\n",
       {"HTTP/1.0 200 OK"},
       true},
      {"no HTTP at all", "hello\r\n\r\n", {}, true},
      {"headers over 8 KiB",
       "GET / HTTP/1.1\r\n" + host + "X-Padding: " + std::string(8200, 'x') + "\r\n\r\n",
       {},
       true},
  };
  for (const AfterAnswer& c : cases) {
    SCOPED_TRACE(c.name);
    const Exchange exchange = exchangeBytes(gateway, c.request + page);
    EXPECT_EQ(statusLines(exchange.received), c.statuses) << exchange.received;
    EXPECT_EQ(exchange.closed, c.closed);
    // HTTP/1.1 keeps a connection unless told otherwise.
    if (c.closed && !c.statuses.empty() && c.statuses.front().starts_with("HTTP/1.1")) {
      EXPECT_NE(exchange.received.find("Connection: close\r\n"), std::string::npos)
          << exchange.received;
    }
  }
}

TEST(HttpConnection, RefusedRequestsGiveTheirConnectionsBack) {
  RunningGateway gateway({.options = {"--max-per-address", "1"}});
  // Far more, one after another, than one address may hold at once.
  for (int k = 0; k < 60; ++k) {
    const HttpReply reply = httpGet(gateway, "/nothing");
    ASSERT_EQ(reply.status, 404) << "request " << k;
  }
  EXPECT_EQ(httpGet(gateway, "/favicon.svg").status, 200);
  GameSocket game(gateway);
  EXPECT_TRUE(game.waitFor("ready")) << game.output();
}

TEST(HttpConnection, AServerStoppingRefusesNewConnectionsAtOnce) {
  RunningGateway gateway;
  // A game whose page reads nothing more holds the stop up for a few seconds.
  GameSocket game(gateway);
  ASSERT_TRUE(game.waitFor("ready"));
  gateway.beginStop();
  ASSERT_TRUE(gateway.waitForLog("trapwalk-web: stopping")) << gateway.log();
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(gateway.port()));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  const int error = errno;
  ::close(fd);
  EXPECT_EQ(connected, -1) << "a connection was taken while the gateway stopped";
  EXPECT_EQ(error, ECONNREFUSED);
  EXPECT_EQ(gateway.stop(), 0);
}

// A client that opens a connection and sends nothing, or begins a request and never ends it,
// holds the connection for the time a request has, ten seconds, and then loses it: else a few
// such clients hold every connection an address may have.
TEST(HttpConnection, ARequestNotWholeWithinTenSecondsLosesItsConnection) {
  RunningGateway gateway;
  const BareConnection silent(gateway, "127.0.0.1");
  const BareConnection unfinished(gateway, "127.0.0.1");
  const std::string begun = "GET / HTTP/1.1\r\nHost: " + gateway.host() + "\r\n";
  ASSERT_EQ(::write(unfinished.fd(), begun.data(), begun.size()),
            static_cast<ssize_t>(begun.size()));
  const auto started = std::chrono::steady_clock::now();
  const auto both = [&] { return silent.closedByGateway() && unfinished.closedByGateway(); };
  while (!both() && std::chrono::steady_clock::now() - started < std::chrono::seconds(20))
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(silent.closedByGateway()) << "a connection that sent nothing";
  EXPECT_TRUE(unfinished.closedByGateway()) << "a connection with a request begun";
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(9));
}

}  // namespace
