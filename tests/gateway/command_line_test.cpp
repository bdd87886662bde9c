// The gateway's command line as its user meets it, through the built program: --help, a wrong
// command line in one line with status 64, a port it cannot listen on with status 1.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "admission.hpp"
#include "running_gateway.hpp"

namespace {

TEST(GatewayCommandLine, HelpIsTheUsageOnStandardOutput) {
  const Finished run = runGateway({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.out.starts_with("Usage: trapwalk-web [OPTIONS] -- GAME")) << run.out;
  EXPECT_NE(run.out.find("Exit status: 0 after a stop, 1 when it cannot serve, 64 for a wrong"),
            std::string::npos);
  EXPECT_EQ(run.err, "");
}

TEST(GatewayCommandLine, AWrongOneIsOneLineAndStatus64) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--port", "0", "--", "/bin/true"}, "--port wants a whole number from 1 to 65535, not '0'"},
      {{"--port=65536", "--", "/bin/true"},
       "--port wants a whole number from 1 to 65535, not '65536'"},
      {{"--idle-timeout"}, "--idle-timeout wants a value"},
      {{"--colour=red", "--", "/bin/true"}, "unknown option '--colour'"},
      {{"-x", "--", "/bin/true"}, "unknown option '-x'"},
      {{"--port", "9000", "/bin/true"}, "no game: put it after --"},
      {{"--host", "--", "/bin/true"}, "no game: put it after --"},
      {{}, "no game: put it after --"},
      {{"--"}, "no game after --"},
      {{"--", "./no-such-game"}, "no game at './no-such-game'"},
  };
  for (const auto& [args, why] : cases) {
    const Finished run = runGateway(args);
    EXPECT_EQ(run.status, 64) << why;
    EXPECT_EQ(run.err, "trapwalk-web: " + why + " (see --help)\n");
    EXPECT_EQ(run.out, "");
  }
}

TEST(GatewayCommandLine, APortInUseIsStatus1) {
  const int taken = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&address), size), 0);
  ASSERT_EQ(::listen(taken, 1), 0);
  ASSERT_EQ(::getsockname(taken, reinterpret_cast<sockaddr*>(&address), &size), 0);
  const std::string port = std::to_string(ntohs(address.sin_port));
  const Finished run = runGateway({"--port", port, "--", "/bin/true"});
  ::close(taken);
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.err.starts_with("trapwalk-web: cannot listen on 127.0.0.1:" + port + ": "))
      << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
}

// The serving line tells the operator the limits in force: those asked for, or, where the open
// files allow fewer, those they allow, with room kept beyond the games for pages to be told
// that the server is full.
TEST(GatewayCommandLine, TheServingLineGivesTheLimitsInForce) {
  {
    RunningGateway asked({.options = {"--max-games", "7", "--max-per-address", "3"}});
    EXPECT_TRUE(asked.waitForLog("(at most 7 games, 3 per address; ")) << asked.log();
  }
  constexpr long kOpenFiles = 256;
  const long connections = (kOpenFiles - kFixedDescriptors) / kDescriptorsPerGame;
  RunningGateway bounded(
      {.options = {"--max-games", "1000", "--max-per-address", "1000"}, .open_files = kOpenFiles});
  EXPECT_TRUE(bounded.waitForLog("(at most " + std::to_string(connections - kSpareConnections) +
                                 " games, 1000 per address; " + std::to_string(connections) +
                                 " connections, by the limit of open files)\n"))
      << bounded.log();
}

}  // namespace
