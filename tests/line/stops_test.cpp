// The line dialogue ends on a stop however fast lines come: the run time, a stopping server
// (SIGTERM) and a hang-up (SIGHUP) are seen between any two lines, over a socket as an engine
// hands one over and over pipes as a gateway's; and while it waits for a level that does not come.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "game_options.hpp"
#include "level_fixtures.hpp"
#include "screen_texts.hpp"

namespace {

using Clock = std::chrono::steady_clock;

enum class Transport { Socket, Pipes };

// The game with its standard input and output on a socket or on two pipes, the test holding the
// other ends, neither of which ever blocks the test; in `dir`, the built levels' by default.
class FloodedGame {
 public:
  // `ignored`: signals the game starts with ignored, as under nohup.
  FloodedGame(Transport transport, const std::vector<std::string>& args,
              const std::string& dir = LEVELS_DIR, const std::vector<int>& ignored = {}) {
    signal(SIGPIPE, SIG_IGN);
    int in[2], out[2];
    if (transport == Transport::Socket) {
      if (socketpair(AF_UNIX, SOCK_STREAM, 0, in) != 0) ADD_FAILURE() << "socketpair";
      out[0] = dup(in[0]);
      out[1] = dup(in[1]);
    } else if (pipe(in) != 0 || pipe(out) != 0) {
      ADD_FAILURE() << "pipe";
    }
    // For a socket, in[0] and out[0] are the test's end, in[1] and out[1] the game's.
    const int game_in = transport == Transport::Socket ? in[1] : in[0];
    const int test_in = transport == Transport::Socket ? in[0] : in[1];
    std::vector<std::string> words = withTestOptions(args);
    std::vector<char*> argv{const_cast<char*>(TRAPWALK_BIN)};
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      signal(SIGPIPE, SIG_DFL);
      for (const int number : ignored) signal(number, SIG_IGN);
      dup2(game_in, STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDERR_FILENO);
      if (chdir(dir.c_str()) != 0) _exit(126);
      execv(TRAPWALK_BIN, argv.data());
      _exit(127);
    }
    for (const int fd : {in[0], in[1], out[1]})
      if (fd != test_in) close(fd);
    to_game_ = test_in;
    from_game_ = out[0];
    fcntl(to_game_, F_SETFL, O_NONBLOCK);
    fcntl(from_game_, F_SETFL, O_NONBLOCK);
  }
  ~FloodedGame() {
    close(to_game_);
    close(from_game_);
    if (pid_ > 0 && status_ < 0) {
      kill(pid_, SIGKILL);
      waitChild(pid_);
    }
  }

  // Sends `line` over and over without a pause, reading what the game writes meanwhile, until
  // the game closes its output or `limit` has passed; true when the game closed it.
  bool flood(std::string_view line, std::chrono::milliseconds limit) {
    std::string lines;
    while (lines.size() < 4096) lines += line;
    const auto deadline = Clock::now() + limit;
    while (!closed_ && Clock::now() < deadline) {
      pollfd fds[2] = {{from_game_, POLLIN, 0}, {to_game_, POLLOUT, 0}};
      if (poll(fds, closed_input_ ? 1 : 2, 100) <= 0) continue;
      if (fds[0].revents != 0) readSome();
      if (!closed_input_ && (fds[1].revents & (POLLERR | POLLHUP)) != 0) closed_input_ = true;
      if (!closed_input_ && (fds[1].revents & POLLOUT) != 0 &&
          write(to_game_, lines.data(), lines.size()) < 0 && errno == EPIPE)
        closed_input_ = true;
    }
    return closed_;
  }
  // Sends `line` over and over until the game's input holds no more, and reads nothing.
  void fillInput(std::string_view line) {
    std::string lines;
    while (lines.size() < 4096) lines += line;
    while (write(to_game_, lines.data(), lines.size()) > 0) {
    }
  }
  void send(std::string_view bytes) {
    ASSERT_EQ(write(to_game_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Reads what is left to the end of the output.
  void readToEnd() {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!closed_ && Clock::now() < deadline) {
      pollfd fds{from_game_, POLLIN, 0};
      if (poll(&fds, 1, 100) > 0) readSome();
    }
  }
  // The last few kilobytes the game wrote.
  const std::string& tail() const { return tail_; }
  void sendSignal(int number) { kill(pid_, number); }
  int finish(std::chrono::milliseconds limit = std::chrono::minutes(1)) {
    return status_ = waitChild(pid_, nullptr, limit);
  }

 private:
  void readSome() {
    char buffer[65536];
    const ssize_t got = read(from_game_, buffer, sizeof buffer);
    if (got == 0) closed_ = true;
    if (got <= 0) return;
    tail_.append(buffer, static_cast<std::size_t>(got));
    if (tail_.size() > 8192) tail_.erase(0, tail_.size() - 4096);
  }

  pid_t pid_ = -1;
  int status_ = -1;
  int to_game_ = -1, from_game_ = -1;
  bool closed_ = false, closed_input_ = false;
  std::string tail_;
};

TEST(LineDialogueStopsTest, AStopEndsTheGameUnderAFloodOfLines) {
  const struct {
    const char* name;
    Transport transport;
    std::vector<std::string> args;
    std::string line;  // sent without a pause
    int signal;        // sent once the flood is under way; 0 for the run time
    std::string last_words;
  } ways[] = {
      {"run time, socket, a game",
       Transport::Socket,
       {"--run-time", "2", "--random", "20", "--seed", "5"},
       "d\n",
       0,
       "\nTime is up: goodbye.\n"},
      {"run time, pipes, the start question",
       Transport::Pipes,
       {"--run-time", "2", "--idle-timeout", "60"},
       "x\n",
       0,
       "\nTime is up: goodbye.\n"},
      {"SIGTERM, socket, the start question",
       Transport::Socket,
       {"--idle-timeout", "60"},
       "x\n",
       SIGTERM,
       "\nThe server is stopping: goodbye.\n"},
      {"SIGTERM, pipes, a game",
       Transport::Pipes,
       {"--random", "20", "--seed", "5"},
       "d\n",
       SIGTERM,
       "\nThe server is stopping: goodbye.\n"},
      {"SIGHUP, socket, a game",
       Transport::Socket,
       {"--random", "20", "--seed", "5"},
       "a\n",
       SIGHUP,
       "\nThe server is stopping: goodbye.\n"},
  };
  for (const auto& way : ways) {
    const auto started = Clock::now();
    FloodedGame game(way.transport, way.args);
    if (way.signal != 0) {
      ASSERT_FALSE(game.flood(way.line, std::chrono::milliseconds(500))) << way.name;
      game.sendSignal(way.signal);
    }
    // Far longer than a stop may take: a game that does not see it keeps answering.
    EXPECT_TRUE(game.flood(way.line, std::chrono::seconds(10))) << way.name << ": still playing";
    game.readToEnd();
    EXPECT_EQ(game.finish(), 0) << way.name;
    if (way.signal == 0) {
      EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(1900)) << way.name;
    }
    // The last words go out only if the console has room for them at once, which a flood of
    // replies may leave it without; when they go, they are the stop's own.
    if (game.tail().find("goodbye.") != std::string::npos) {
      EXPECT_TRUE(game.tail().ends_with(way.last_words))
          << way.name << ": " << game.tail().substr(game.tail().size() - 200);
    }
  }
}

// A player on pipes who reads nothing holds the game in a write that blocks: the stop's signal
// interrupts it, with or without the ticks of an idle limit. (Over a socket the write waits in a
// wait that watches the stop: socket_play_test.cpp.)
// Either the write has taken some bytes when the signal comes (a drawing far larger than the
// pipe), or none: a reply smaller than the pipe's atomic size waits for room for all of it, and
// such a wait is restarted after a signal unless the handler says otherwise.
TEST(LineDialogueStopsTest, AStopEndsAWriteToAPlayerOnPipesWhoReadsNothing) {
  for (const bool small_replies : {false, true}) {
    for (const bool idle_limit : {false, true}) {
      for (const int signal : {0, SIGTERM}) {
        // Some 4 MB of drawing, or replies of some 80 bytes to a flood of steps.
        std::vector<std::string> args{"--random",   small_replies ? "1" : "1000", "--seed", "1",
                                      "--run-time", signal != 0 ? "600" : "2"};
        if (idle_limit) args.insert(args.end(), {"--idle-timeout", "600"});
        FloodedGame game(Transport::Pipes, args);
        if (small_replies) game.fillInput("d\n");
        usleep(500'000);
        if (signal != 0) game.sendSignal(signal);
        // Well before a tick of the idle limit (a tenth of it) could end the write.
        EXPECT_EQ(game.finish(std::chrono::seconds(20)), 0)
            << small_replies << " " << idle_limit << " " << signal;
      }
    }
  }
}

// A game started with the stopping signals ignored (nohup) keeps them ignored: a hang-up or a
// SIGTERM then changes nothing.
TEST(LineDialogueStopsTest, SignalsIgnoredFromTheStartStayIgnored) {
  FloodedGame game(Transport::Pipes, {}, LEVELS_DIR, {SIGHUP, SIGTERM});
  usleep(200'000);
  game.sendSignal(SIGHUP);
  game.sendSignal(SIGTERM);
  usleep(200'000);
  game.send("N\n");
  game.readToEnd();
  EXPECT_EQ(game.tail(), BANNER + "Bye!\n\n");
  EXPECT_EQ(game.finish(), 0);
}

// A named pipe as the level waits for its writer, which may never come; the run time and a
// stopping server end the wait as they end the wait for a line, whether the pipe is named on the
// command line or found as a menu's level.
class NamedPipeLevelStopsTest : public ScratchDirTest {};

TEST_F(NamedPipeLevelStopsTest, AStopEndsTheWaitForTheWriter) {
  ASSERT_EQ(mkfifo((dir_ + "/level1.lvl").c_str(), 0600), 0);
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    int signal;  // sent once the game waits; 0 for the run time
    std::string out;
  } ways[] = {
      {"run time, on the command line",
       {"--run-time", "1", "level1.lvl"},
       "",
       0,
       "\nTime is up: goodbye.\n"},
      {"SIGHUP, on the command line",
       {"level1.lvl"},
       "",
       SIGHUP,
       "\nThe server is stopping: goodbye.\n"},
      {"SIGTERM, from the menu",
       {},
       "y\n3\n",
       SIGTERM,
       BANNER + MENU + "\nThe server is stopping: goodbye.\n"},
  };
  for (const auto& way : ways) {
    const auto started = Clock::now();
    FloodedGame game(Transport::Pipes, way.args, dir_);
    game.send(way.input);
    if (way.signal != 0) {
      usleep(300'000);
      game.sendSignal(way.signal);
    }
    game.readToEnd();
    EXPECT_EQ(game.finish(), 0) << way.name;
    EXPECT_EQ(game.tail(), way.out) << way.name;
    if (way.signal == 0) {
      EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(950)) << way.name;
    }
  }
}

}  // namespace
