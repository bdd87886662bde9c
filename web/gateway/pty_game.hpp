// A game on a pseudo-terminal of its own: started, given keys, read, resized and ended.
//
// The game is the leader of a session of its own with the terminal as its controlling terminal,
// as in a terminal window: a new size set on the master reaches it as SIGWINCH, Ctrl-C as SIGINT,
// and the master closed as SIGHUP. The gateway holds the master, a pidfd to learn of its end, and
// a pipe that is the game's standard error, read into the gateway's log (game_output.hpp).
#pragma once

#include <sys/types.h>

#include <array>
#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game_output.hpp"
#include "result.hpp"
#include "size_message.hpp"
#include "spawner.hpp"

// What every game is started with: its path, arguments and environment.
class Launch {
 public:
  Launch(std::vector<std::string> command, std::vector<std::string> environment);
  // The pointers point into the strings: moved, never copied.
  Launch(Launch&&) = default;
  Launch(const Launch&) = delete;
  // The same game with more variables in its environment.
  Launch with(const std::vector<std::string>& more) const;
  const char* path() const { return strings_.front().c_str(); }
  char* const* argv() const { return const_cast<char* const*>(argv_.data()); }
  char* const* envp() const { return const_cast<char* const*>(envp_.data()); }

 private:
  std::vector<std::string> strings_;
  std::size_t arguments_;
  std::vector<const char*> argv_, envp_;
};

class PtyGame {
 public:
  // The game, or why none could be had (one line).
  using Started = std::function<void(Result<std::unique_ptr<PtyGame>>)>;

  // Starts the game on a new terminal of the given size. The slow part, which waits until the
  // child runs the game, happens on spawner, so that the gateway's thread serves on meanwhile;
  // started is called on io.
  static void start(boost::asio::io_context& io, Spawner& spawner,
                    std::shared_ptr<const Launch> launch, TerminalSize size, Started started);

  PtyGame(boost::asio::io_context& io, pid_t pid, int master, int pidfd, int output);
  ~PtyGame();
  PtyGame(const PtyGame&) = delete;
  PtyGame& operator=(const PtyGame&) = delete;

  pid_t pid() const { return pid_; }
  boost::asio::posix::stream_descriptor& terminal() { return master_; }
  // Its status once it has ended and been reaped: the exit code, or minus the signal's number.
  std::optional<int> status() const { return status_; }

  // Hands each line of the game's standard error that goes to the log to relay, and calls ended
  // once the game has ended, been reaped, and its standard error is read to its end (or, held
  // open by something else, given up a moment later).
  void watch(std::function<void(const std::string&)> relay, std::function<void()> ended);
  // What its standard error has said: the outcome its record named, the lines left out.
  const GameOutput& output() const { return lines_; }
  void resize(TerminalSize size);
  void signal(int number);
  // Gives the terminal up, which ends a game still running as a closed terminal window does:
  // SIGHUP, and every read and write of it failing from then on. Pending reads and writes of it
  // end with operation_aborted.
  void closeTerminal();

 private:
  void waitForEnd();
  void readOutput();
  void endOutput();
  void endIfDone();

  pid_t pid_;
  boost::asio::posix::stream_descriptor master_;
  boost::asio::posix::stream_descriptor pidfd_;
  boost::asio::posix::stream_descriptor output_;
  boost::asio::steady_timer output_deadline_;
  std::array<char, 1024> output_buffer_;
  GameOutput lines_;
  std::function<void(const std::string&)> relay_;
  std::function<void()> ended_;
  std::optional<int> status_;
};

// A game's end as a log reads it: "exit 0", "signal SIGHUP", or "running".
std::string describeStatus(std::optional<int> status);
