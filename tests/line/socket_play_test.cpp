// The line dialogue behind a socket, as a host serves it: standard input and output one connected
// socket, the limits a host sets (--idle-timeout, --max-line, --cpu-limit, --memory-limit,
// --run-time), a server that stops, and players who go away.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "game_options.hpp"
#include "player_texts.hpp"
#include "sanitizer.hpp"

namespace {

using Clock = std::chrono::steady_clock;

const std::string BANNER(START_BANNER);
const std::string MENU(GAME_MENU);
const std::string INVALID(INVALID_ANSWER);
const std::string PROMPT(STEP_PROMPT);

// The game with one end of a socket pair as both its standard input and output, as an engine
// that accepts connections hands them over; the test holds the other end.
class SocketGame {
 public:
  explicit SocketGame(const std::vector<std::string>& args, bool nonBlocking = false) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) ADD_FAILURE() << "socketpair";
    pid_ = fork();
    if (pid_ == 0) {
      signal(SIGPIPE, SIG_DFL);
      if (nonBlocking) fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK);
      dup2(ends[1], STDIN_FILENO);
      dup2(ends[1], STDOUT_FILENO);
      close(ends[0]);
      close(ends[1]);
      if (chdir(LEVELS_DIR) != 0) _exit(126);
      std::vector<std::string> words = withTestOptions(args);
      std::vector<char*> argv{const_cast<char*>(TRAPWALK_BIN)};
      for (std::string& word : words) argv.push_back(word.data());
      argv.push_back(nullptr);
      execv(TRAPWALK_BIN, argv.data());
      _exit(127);
    }
    close(ends[1]);
    peer_ = ends[0];
    // A game that stops answering fails the test instead of hanging it.
    const timeval limit{10, 0};
    setsockopt(peer_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  }
  ~SocketGame() {
    if (peer_ >= 0) close(peer_);
    if (pid_ > 0 && status_ < 0) {
      kill(pid_, SIGKILL);
      waitChild(pid_);
    }
  }

  void send(std::string_view bytes) { ASSERT_TRUE(trySend(bytes)); }
  // False once the game has closed the connection.
  bool trySend(std::string_view bytes) {
    return ::send(peer_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
  }
  // Everything up to the end of a reply ending in suffix (or the connection's end).
  std::string readUntil(std::string_view suffix) {
    std::string got;
    char buffer[4096];
    while (!std::string_view(got).ends_with(suffix)) {
      const ssize_t n = ::recv(peer_, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }
  std::string readToEnd() { return readUntil(std::string_view("\0never\0", 7)); }
  // The player goes away: the connection closes with a line half typed.
  void hangUp() {
    close(peer_);
    peer_ = -1;
  }
  int finish() { return status_ = waitChild(pid_); }
  void sendSignal(int number) { kill(pid_, number); }
  // The game's limits as the kernel shows them.
  std::string limits() const {
    std::ifstream file("/proc/" + std::to_string(pid_) + "/limits");
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }

 private:
  pid_t pid_ = -1;
  int peer_ = -1;
  int status_ = -1;
};

TEST(SocketPlayTest, SilenceEndsTheGameAfterTheIdleTimeoutWithOneLine) {
  for (const bool nonBlocking : {false, true}) {
    SocketGame game({"--idle-timeout", "1"}, nonBlocking);
    ASSERT_EQ(game.readUntil("> (y/N) "), BANNER);
    game.send("y\n");
    ASSERT_EQ(game.readUntil("> "), MENU);
    const auto asked = Clock::now();
    EXPECT_EQ(game.readToEnd(), "\nNo input for 1 second: goodbye.\n") << nonBlocking;
    EXPECT_GE(Clock::now() - asked, std::chrono::milliseconds(950));
    EXPECT_EQ(game.finish(), 0);
  }
}

TEST(SocketPlayTest, TheIdleTimeoutIsPerLineSoATrickleCannotHoldTheGame) {
  SocketGame game({"--idle-timeout", "1"});
  ASSERT_EQ(game.readUntil("> (y/N) "), BANNER);
  const auto asked = Clock::now();
  // A blank every tenth of a second, until the game hangs up (or long after it should have).
  while (Clock::now() - asked < std::chrono::seconds(3) && game.trySend(" ")) usleep(100'000);
  EXPECT_LT(Clock::now() - asked, std::chrono::milliseconds(1800));
  EXPECT_EQ(game.readToEnd(), "\nNo input for 1 second: goodbye.\n");
  EXPECT_EQ(game.finish(), 0);
}

TEST(SocketPlayTest, OverLongAnswersAreInvalidWhateverTheyStartWith) {
  const struct {
    std::string line;
    bool valid;
  } cases[] = {
      {std::string(7, ' ') + "y", true},   // exactly the limit
      {std::string(8, ' ') + "y", false},  // one byte over
      {"y" + std::string(20, ' '), false},
      {std::string(100000, 'y'), false},
  };
  for (const auto& c : cases) {
    const RunResult r = runWith(c.line + "\nN\n", LEVELS_DIR, TRAPWALK_BIN, {"--max-line", "8"});
    const std::string want =
        c.valid ? BANNER + MENU + INVALID + MENU + "\n" : BANNER + INVALID + BANNER + "Bye!\n\n";
    EXPECT_EQ(r.out, want) << c.line.size() << " bytes";
    EXPECT_EQ(r.status, 0);
  }
}

TEST(SocketPlayTest, AnOverLongStepIsEchoedCutAndMovesNothing) {
  SocketGame game({"--max-line", "8"});
  game.readUntil("> (y/N) ");
  game.send("y\n");
  game.readUntil("> ");
  game.send("3\n");
  const std::string first = game.readUntil(PROMPT);
  const std::string screen = first.substr(first.find('\n') + 1);  // after the load line
  for (const std::string& line : {std::string(5000, 'd'), "d" + std::string(30, ' ')}) {
    game.send(line + "\n");
    const std::string echo = line.substr(0, 8).erase(line.substr(0, 8).find_last_not_of(' ') + 1);
    EXPECT_EQ(game.readUntil(PROMPT), "You went " + echo + ". \n" + screen) << echo;
  }
  game.send("N\n");  // no step: the game goes on
  EXPECT_EQ(game.readUntil(PROMPT), "You went N. \n" + screen);
}

TEST(SocketPlayTest, APlayerLeavingMidLineEndsTheGameAtOnce) {
  for (const char* partial : {"", "d", "dddd"}) {
    SocketGame game({"--idle-timeout", "300", "--max-line", "4096"});
    game.readUntil("> (y/N) ");
    game.send("y\n");
    game.readUntil("> ");
    game.send("4\n");
    game.readUntil(PROMPT);
    game.send(partial);
    const auto left = Clock::now();
    game.hangUp();
    const int status = game.finish();
    EXPECT_LT(Clock::now() - left, std::chrono::seconds(2)) << partial;
    // The game ends its prompt's line at the end of input; with nobody to read it, that write
    // may fail instead.
    EXPECT_TRUE(status == 0 || status == 1) << status;
  }
}

// The ways a game ends early: its run time, and a server that stops. Each ends the prompt's line
// and says why in one line, with status 0; with or without an idle limit, which changes how the
// game waits for a line.
TEST(SocketPlayTest, TheRunTimeAndAStoppingServerEndTheGameWithOneLine) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    int signal;
    std::string last_words;
  } ways[] = {
      {"run time", {"--run-time", "1", "--idle-timeout", "30"}, 0, "Time is up: goodbye.\n"},
      {"run time, no idle limit", {"--run-time", "1"}, 0, "Time is up: goodbye.\n"},
      {"SIGTERM", {"--idle-timeout", "30"}, SIGTERM, "The server is stopping: goodbye.\n"},
      {"SIGHUP, no idle limit", {}, SIGHUP, "The server is stopping: goodbye.\n"},
  };
  for (const auto& way : ways) {
    const auto started = Clock::now();
    SocketGame game(way.args);
    ASSERT_EQ(game.readUntil("> (y/N) "), BANNER) << way.name;
    game.send("y\n");
    game.readUntil("> ");
    game.send("4\n");
    game.readUntil(PROMPT);
    if (way.signal != 0) game.sendSignal(way.signal);
    EXPECT_EQ(game.readToEnd(), "\n" + way.last_words) << way.name;
    EXPECT_EQ(game.finish(), 0) << way.name;
    if (way.signal == 0) {
      EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(950)) << way.name;
    }
  }
}

// A player who reads nothing holds the game in a write; the run time and a stopping server end
// it all the same, without waiting to tell the player.
TEST(SocketPlayTest, AGameStuckWritingToAPlayerWhoReadsNothingStillEnds) {
  for (const int signal : {0, SIGTERM}) {
    // Some 4 MB of drawing: far more than the socket holds.
    SocketGame game({"--random", "1000", "--seed", "1", "--run-time", signal != 0 ? "600" : "2"});
    game.readUntil("+---");
    usleep(200'000);
    if (signal != 0) game.sendSignal(signal);
    EXPECT_EQ(game.finish(), 0) << signal;
  }
}

// Under AddressSanitizer a game cannot start with an address-space limit at all.
constexpr bool ADDRESS_SPACE_LIMITS = !ADDRESS_SANITIZER;

TEST(SocketPlayTest, TheGameSetsItsProcessorAndMemoryLimitsSoftAndHardAlike) {
  std::vector<std::string> args{"--cpu-limit", "7"};
  if (ADDRESS_SPACE_LIMITS) args.insert(args.end(), {"--memory-limit", "67108864"});
  SocketGame game(args);
  game.readUntil("> (y/N) ");
  const std::string limits = game.limits();
  EXPECT_TRUE(std::regex_search(limits, std::regex("Max cpu time +7 +7 +seconds"))) << limits;
  if (ADDRESS_SPACE_LIMITS) {
    EXPECT_TRUE(
        std::regex_search(limits, std::regex("Max address space +67108864 +67108864 +bytes")))
        << limits;
  }
  game.send("N\n");
  EXPECT_EQ(game.readToEnd(), "Bye!\n\n");
  EXPECT_EQ(game.finish(), 0);
}

// Past its limits a game ends: the kernel kills one that computes too long, an allocation past
// the memory limit ends the game with one line. A random maze of side 4096 needs 48 MiB; each
// step refused on it draws all 128 MiB of it again, into /dev/null here: 200 of them take
// seconds of processor time on any machine, and a game that kept no limit would end after them.
TEST(SocketPlayTest, PastItsProcessorOrMemoryLimitAGameEnds) {
  Session spinning(ChildSetup{.dir = LEVELS_DIR,
                              .args = {"--cpu-limit", "1", "--random", "4096"},
                              .output = OutputStream::Discarded});
  std::string steps;
  for (int k = 0; k < 200; ++k) steps += "w\n";
  spinning.send(steps);
  EXPECT_EQ(spinning.finish(), 128 + SIGKILL);
#ifndef UNDER_ADDRESS_SANITIZER
  const RunResult growing =
      runWith("", LEVELS_DIR, TRAPWALK_BIN, {"--memory-limit", "16777216", "--random", "4096"});
  EXPECT_EQ(growing.status, 1);
  EXPECT_EQ(growing.err, "out of memory\n");
  EXPECT_EQ(growing.out, "");
#endif
}

}  // namespace
