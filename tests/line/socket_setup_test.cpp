// The connection an engine hands the game: no delay on TCP, and a standard error that is the
// connection itself kept off it, while every other kind of console is left as it was.
#include "socket_setup.hpp"

#include <fcntl.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "tcp_connection.hpp"

namespace {

std::pair<int, int> unixConnection() {
  int ends[2] = {-1, -1};
  EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  return {ends[0], ends[1]};
}

bool noDelay(int fd) {
  int on = 0;
  socklen_t size = sizeof on;
  EXPECT_EQ(getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &size), 0);
  return on != 0;
}

bool sameFile(int a, int b) {
  struct stat x {};
  struct stat y {};
  return fstat(a, &x) == 0 && fstat(b, &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

bool isDevNull(int fd) {
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  const bool same = sameFile(fd, null);
  close(null);
  return same;
}

TEST(PrepareConnection, SetsNoDelayOnTheGamesTcpConnection) {
  const auto [player, game] = tcpConnection();
  ASSERT_FALSE(noDelay(game));
  const int err = open("/dev/zero", O_WRONLY | O_CLOEXEC);
  EXPECT_TRUE(prepareConnection(game, err));
  EXPECT_TRUE(noDelay(game));
  close(err);
  close(player);
  close(game);
}

// Engines that hand the connection over on standard error too: what the game then writes there
// must not reach the player, over TCP or any other socket. With no engine's stream to write to,
// it goes nowhere.
TEST(PrepareConnection, SendsAnErrorStreamThatIsTheConnectionNowhere) {
  for (const auto& make : {tcpConnection, unixConnection}) {
    const auto [player, game] = make();
    const int err = dup(game);
    ASSERT_TRUE(prepareConnection(game, err, "/nonexistent/engine-log"));
    EXPECT_TRUE(isDevNull(err));
    EXPECT_EQ(write(err, "record\n", 7), 7);
    EXPECT_EQ(write(game, "play", 4), 4);
    char got[16];
    EXPECT_EQ(recv(player, got, sizeof got, 0), 4);
    EXPECT_EQ(std::string(got, 4), "play");
    close(err);
    close(player);
    close(game);
  }
}

// Where the engine writes its own messages is where the game's records go: appended, never over
// what is there; and never onto the connection, even when that is all the engine has.
TEST(PrepareConnection, SendsAnErrorStreamThatIsTheConnectionWhereTheEnginesGoes) {
  char name[] = "/tmp/trapwalk-engine-log-XXXXXX";
  const int log = mkstemp(name);
  ASSERT_GE(log, 0);
  ASSERT_EQ(write(log, "engine\n", 7), 7);
  const auto [player, game] = tcpConnection();
  const int err = dup(game);
  ASSERT_TRUE(prepareConnection(game, err, name));
  EXPECT_EQ(write(err, "record\n", 7), 7);
  char got[32] = {};
  EXPECT_EQ(pread(log, got, sizeof got, 0), 14);
  EXPECT_EQ(std::string(got), "engine\nrecord\n");
  EXPECT_EQ(recv(player, got, sizeof got, MSG_DONTWAIT), -1) << "the player got a record";

  const int again = dup(game);
  ASSERT_TRUE(prepareConnection(game, again, "/proc/self/fd/" + std::to_string(game)));
  EXPECT_TRUE(isDevNull(again));
  for (const int fd : {log, player, game, err, again}) close(fd);
  unlink(name);
}

// A terminal (the same file on output and error, but no socket), a pipe, or a connection whose
// error stream goes elsewhere (a pipe, or another socket such as the journal's): nothing changes,
// and nothing fails.
TEST(PrepareConnection, LeavesEveryOtherConsoleAsItWas) {
  int pipe_ends[2];
  ASSERT_EQ(pipe2(pipe_ends, O_CLOEXEC), 0);
  const int also = dup(pipe_ends[1]);
  EXPECT_TRUE(prepareConnection(pipe_ends[1], also));
  EXPECT_TRUE(sameFile(also, pipe_ends[1]));

  const auto [player, game] = tcpConnection();
  EXPECT_TRUE(prepareConnection(game, also));
  EXPECT_TRUE(sameFile(also, pipe_ends[1]));
  const auto [journal, journal_end] = unixConnection();
  const int kept = dup(journal_end);
  EXPECT_TRUE(prepareConnection(game, journal_end));
  EXPECT_TRUE(sameFile(journal_end, kept)) << "the journal's socket was replaced";
  for (const int fd : {pipe_ends[0], pipe_ends[1], also, player, game, journal, journal_end, kept})
    close(fd);
}

}  // namespace
