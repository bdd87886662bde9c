// The game on a loopback TCP connection handed over on standard input, output and error alike, as
// an inetd-style engine (xinetd) hands it: the game sets no delay on it itself, what it writes for
// its operator (a random maze's diagnostic record) never reaches the player, and an engine that
// ends ends its games as a stopping server does.
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "child_process.hpp"
#include "player_texts.hpp"
#include "tcp_connection.hpp"

namespace {

class TcpGame {
 public:
  // With an engine, the game is started by a process of its own between the test and the game,
  // which ends when told to (endEngine), leaving the game to the test.
  explicit TcpGame(bool engine = false) {
    const auto [player, connection] = tcpConnection();
    player_ = player;
    int told[2] = {-1, -1};
    if (engine) {
      EXPECT_EQ(pipe(told), 0);
      // The game, its engine gone, is the test's to wait for.
      prctl(PR_SET_CHILD_SUBREAPER, 1);
      engine_ = fork();
      if (engine_ == 0) {
        close(told[1]);
        if (fork() == 0) startGame(connection);
        char byte;
        (void)read(told[0], &byte, 1);
        _exit(0);
      }
      close(told[0]);
      told_ = told[1];
    } else {
      pid_ = fork();
      if (pid_ == 0) startGame(connection);
    }
    close(connection);
    const timeval limit{10, 0};
    setsockopt(player_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  }
  ~TcpGame() {
    close(player_);
    if (pid_ > 0) waitChild(pid_);
    if (engine_ > 0) endEngine();
    // The game whose engine ended: this process took it over.
    while (engine_ > 0 && waitpid(-1, nullptr, 0) > 0) {
    }
  }
  void endEngine() {
    if (told_ < 0) return;
    close(told_);
    told_ = -1;
    waitChild(engine_);
  }
  [[noreturn]] static void startGame(int connection) {
    {
      signal(SIGPIPE, SIG_DFL);
      for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) dup2(connection, fd);
      if (chdir(LEVELS_DIR) != 0) _exit(126);
      execl(TRAPWALK_BIN, TRAPWALK_BIN, "--idle-timeout", "10", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  void send(std::string_view bytes) {
    ASSERT_EQ(::send(player_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }
  std::string readUntil(std::string_view suffix) {
    std::string got;
    char buffer[4096];
    while (!std::string_view(got).ends_with(suffix)) {
      const ssize_t n = recv(player_, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }
  // TCP_NODELAY as the game's own end of the connection has it.
  bool gameSetNoDelay() const {
    // glibc 2.36 declares the pidfd calls without C linkage for C++: the system calls directly.
    const int process = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    const int theirs = static_cast<int>(syscall(SYS_pidfd_getfd, process, STDOUT_FILENO, 0));
    int on = 0;
    socklen_t size = sizeof on;
    EXPECT_EQ(getsockopt(theirs, IPPROTO_TCP, TCP_NODELAY, &on, &size), 0) << "pidfd_getfd";
    close(theirs);
    close(process);
    return on != 0;
  }

 private:
  int player_ = -1;
  pid_t pid_ = -1;
  pid_t engine_ = -1;
  int told_ = -1;
};

TEST(TcpConsoleTest, TheGameSetsNoDelayOnItsOwnConnection) {
  TcpGame game;
  ASSERT_EQ(game.readUntil("> (y/N) "), START_BANNER);
  EXPECT_TRUE(game.gameSetNoDelay());
  game.send("N\n");
}

TEST(TcpConsoleTest, ARandomMazesRecordStaysOffTheConnectionThatIsAlsoStandardError) {
  TcpGame game;
  ASSERT_EQ(game.readUntil("> (y/N) "), START_BANNER);
  game.send("y\n");
  ASSERT_EQ(game.readUntil("> "), GAME_MENU);
  game.send("1\n");
  const std::string screen = game.readUntil(STEP_PROMPT);
  EXPECT_TRUE(screen.starts_with("+---")) << screen;
  EXPECT_EQ(screen.find("Mines:"), std::string::npos) << screen;
  game.send("q\n");
}

TEST(TcpConsoleTest, AGameWhoseEngineEndsTellsItsPlayerTheServerIsStopping) {
  TcpGame game(true);
  ASSERT_EQ(game.readUntil("> (y/N) "), START_BANNER);
  game.endEngine();
  EXPECT_EQ(game.readUntil("goodbye.\n"), "\nThe server is stopping: goodbye.\n");
}

}  // namespace
