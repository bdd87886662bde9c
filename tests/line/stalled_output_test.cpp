// A player who sends steps and never reads the answers. Under the idle limit the game's output
// waits that long for room and no longer, whatever the engine hands the game as its console: a
// socket, pipes or a terminal. A reader who is slow but keeps reading still gets every byte.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "child_process.hpp"
#include "game_options.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// What an engine hands the game as its standard input and output.
enum class Link {
  Socket,    // one connected socket for both, as socat and systemd's Accept=yes do
  Pipes,     // a pipe each way, as a WebSocket gateway does
  Terminal,  // a pseudo-terminal, as a gateway for key play does
};

const char* nameOf(Link link) {
  switch (link) {
    case Link::Socket:
      return "socket";
    case Link::Pipes:
      return "pipes";
    case Link::Terminal:
      return "terminal";
  }
  return "?";
}

// Buffers as small as the kernel allows on the way from the game to the test, so that a test that
// stops reading stops the game's writing a few kilobytes later.
constexpr int SMALL = 4096;

std::string repeated(std::string_view text, std::size_t times) {
  std::string all;
  for (std::size_t k = 0; k < times; ++k) all += text;
  return all;
}

// The game on a link, with standard error out of the way; the test holds the other end.
class LinkedGame {
 public:
  LinkedGame(Link link, bool nonBlocking, const std::vector<std::string>& args) {
    signal(SIGPIPE, SIG_IGN);
    int in = -1, out = -1;
    makeLink(link, in, out);
    if (nonBlocking) {
      fcntl(in, F_SETFL, fcntl(in, F_GETFL) | O_NONBLOCK);
      fcntl(out, F_SETFL, fcntl(out, F_GETFL) | O_NONBLOCK);
    }
    // The game's end of its output stays open here too: the same open file description, whose
    // flags the game must leave as it found them.
    games_out_ = out;
    games_flags_ = fcntl(out, F_GETFL);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    std::vector<std::string> words = withTestOptions(args);
    std::vector<char*> argv{const_cast<char*>(TRAPWALK_BIN)};
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in, STDIN_FILENO);
      dup2(out, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      if (chdir(LEVELS_DIR) != 0) _exit(126);
      execv(TRAPWALK_BIN, argv.data());
      _exit(127);
    }
    close(null);
    if (in != out) close(in);
    fcntl(to_, F_SETFL, fcntl(to_, F_GETFL) | O_NONBLOCK);
  }
  ~LinkedGame() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitChild(pid_);
    }
    if (from_ != to_ && from_ >= 0) close(from_);
    for (int fd : {to_, games_out_})
      if (fd >= 0) close(fd);
  }
  LinkedGame(const LinkedGame&) = delete;
  LinkedGame& operator=(const LinkedGame&) = delete;

  // Writes bytes while the game takes them; stops once it has taken nothing for half a second.
  void pour(std::string_view bytes) {
    while (!bytes.empty()) {
      pollfd wait{to_, POLLOUT, 0};
      if (poll(&wait, 1, 500) <= 0) return;
      const ssize_t wrote = write(to_, bytes.data(), bytes.size());
      if (wrote > 0) bytes.remove_prefix(static_cast<std::size_t>(wrote));
      if (wrote < 0 && errno != EAGAIN && errno != EINTR) return;
    }
  }
  // Ends the game's input (a socket or pipes).
  void endInput() {
    if (from_ == to_) {
      shutdown(to_, SHUT_WR);
      return;
    }
    close(to_);
    to_ = -1;
  }
  // Up to max bytes of the output, waiting at most 10 s for some; empty at its end.
  std::string read(std::size_t max) {
    std::string got(max, '\0');
    for (;;) {
      pollfd wait{from_, POLLIN, 0};
      if (poll(&wait, 1, 10000) <= 0) {
        ADD_FAILURE() << "no output for 10 s";
        return {};
      }
      const ssize_t n = ::read(from_, got.data(), max);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      got.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
      return got;
    }
  }
  std::string readToEnd() {
    std::string all;
    for (std::string piece; !(piece = read(1 << 16)).empty();) all += piece;
    return all;
  }
  // Waits for the game, killing it and failing the test after limit; then lets go of the game's
  // end, so that the output reaches its end.
  int finish(std::chrono::milliseconds limit) {
    const int status = waitChild(std::exchange(pid_, -1), nullptr, limit);
    EXPECT_EQ(fcntl(games_out_, F_GETFL), games_flags_) << "the game changed shared file flags";
    close(std::exchange(games_out_, -1));
    return status;
  }

 private:
  // Makes the link; in and out are the game's ends.
  void makeLink(Link link, int& in, int& out) {
    if (link == Link::Socket) {
      int ends[2];
      if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) ADD_FAILURE();
      const int big = 1 << 20;
      setsockopt(ends[1], SOL_SOCKET, SO_SNDBUF, &SMALL, sizeof SMALL);
      setsockopt(ends[0], SOL_SOCKET, SO_RCVBUF, &SMALL, sizeof SMALL);
      setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
      to_ = from_ = ends[0];
      in = out = ends[1];
    } else if (link == Link::Pipes) {
      int input[2], output[2];
      if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) ADD_FAILURE();
      fcntl(output[1], F_SETPIPE_SZ, SMALL);
      to_ = input[1];
      from_ = output[0];
      in = input[0];
      out = output[1];
    } else {
      int master = -1, slave = -1;
      if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) ADD_FAILURE();
      fcntl(master, F_SETFD, FD_CLOEXEC);
      fcntl(slave, F_SETFD, FD_CLOEXEC);
      to_ = from_ = master;
      in = out = slave;
    }
  }

  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;  // the test's ends: to the game's input, from its output
  int games_out_ = -1;
  int games_flags_ = 0;
};

TEST(StalledOutputTest, AReaderWhoNeverReadsEndsTheGameWithinTheIdleLimitSayingNothingMore) {
  const std::string input = "y\n3\n" + repeated("w\n", 20000);
  const RunResult whole = runWith(input, LEVELS_DIR);
  const struct {
    Link link;
    bool nonBlocking;  // as the engine may hand the descriptors over
  } cases[] = {
      {Link::Socket, false}, {Link::Socket, true},    {Link::Pipes, false},
      {Link::Pipes, true},   {Link::Terminal, false}, {Link::Terminal, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(nameOf(c.link)) + (c.nonBlocking ? ", non-blocking" : ""));
    LinkedGame game(c.link, c.nonBlocking, {"--idle-timeout", "1"});
    game.pour(input);
    // A guard against a hang, not a timing goal: the game ends about a second after its output
    // stops going out.
    EXPECT_EQ(game.finish(std::chrono::seconds(20)), 0);
    if (c.link == Link::Terminal) continue;  // its output passed the line discipline
    const std::string got = game.readToEnd();
    EXPECT_LT(got.size(), whole.out.size());
    EXPECT_TRUE(whole.out.starts_with(got)) << "more than the game's screens: " << got.size();
  }
}

TEST(StalledOutputTest, ASlowReaderWhoKeepsReadingGetsEveryByte) {
  // One screen of 500 KB, read 4 KB at a time fifty times a second, with a pause of most of the
  // idle limit in the middle: a single write takes longer than the limit, but never stops for it.
  const std::vector<std::string> args{"--idle-timeout", "2", "--random", "250", "--seed", "7"};
  const RunResult local = runWith("", LEVELS_DIR, TRAPWALK_BIN, args);
  ASSERT_GT(local.out.size(), 500'000u);
  for (Link link : {Link::Socket, Link::Pipes}) {
    SCOPED_TRACE(nameOf(link));
    LinkedGame game(link, false, args);
    game.endInput();
    const auto start = Clock::now();
    std::string got;
    bool paused = false;
    while (got.size() < local.out.size()) {
      const std::string piece = game.read(SMALL);
      if (piece.empty()) break;
      got += piece;
      const bool pause = !paused && got.size() > local.out.size() / 2;
      paused = paused || pause;
      usleep(pause ? 1'200'000 : 20'000);
    }
    // Otherwise the test shows nothing: the reading must outlast the limit.
    EXPECT_GT(Clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(game.finish(std::chrono::seconds(20)), 0);
    got += game.readToEnd();
    EXPECT_EQ(got.size(), local.out.size());
    EXPECT_TRUE(got == local.out) << "the bytes differ";
  }
}

}  // namespace
