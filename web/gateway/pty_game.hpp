// A game on a pseudo-terminal of its own: started, given keys, read, resized and ended.
//
// The game is the leader of a session of its own with the terminal as its controlling terminal,
// as in a terminal window: a new size set on the master reaches it as SIGWINCH, Ctrl-C as SIGINT,
// and the master closed as SIGHUP. The gateway holds the master, and a pidfd to learn of its end.
#pragma once

#include <sys/types.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
  const char* path() const { return strings_.front().c_str(); }
  char* const* argv() const { return const_cast<char* const*>(argv_.data()); }
  char* const* envp() const { return const_cast<char* const*>(envp_.data()); }

 private:
  std::vector<std::string> strings_;
  std::vector<const char*> argv_, envp_;
};

class PtyGame {
 public:
  // The game, or why none could be had (one line).
  using Started = std::function<void(Result<std::unique_ptr<PtyGame>>)>;

  // Starts the game on a new terminal of the given size. The slow part, which waits until the
  // child runs the game, happens on spawner, so that the gateway's thread serves on meanwhile;
  // started is called on io.
  static void start(boost::asio::io_context& io, Spawner& spawner, const Launch& launch,
                    TerminalSize size, Started started);

  PtyGame(boost::asio::io_context& io, pid_t pid, int master, int pidfd);
  ~PtyGame();
  PtyGame(const PtyGame&) = delete;
  PtyGame& operator=(const PtyGame&) = delete;

  pid_t pid() const { return pid_; }
  boost::asio::posix::stream_descriptor& terminal() { return master_; }
  // Its status once it has ended and been reaped: the exit code, or minus the signal's number.
  std::optional<int> status() const { return status_; }

  // Calls ended once the game has ended and been reaped.
  void onEnd(std::function<void()> ended);
  void resize(TerminalSize size);
  void signal(int number);
  // Gives the terminal up, which ends a game still running as a closed terminal window does:
  // SIGHUP, and every read and write of it failing from then on. Pending reads and writes of it
  // end with operation_aborted.
  void closeTerminal();

 private:
  pid_t pid_;
  boost::asio::posix::stream_descriptor master_;
  boost::asio::posix::stream_descriptor pidfd_;
  std::optional<int> status_;
};

// A game's end as a log reads it: "exit 0", "signal SIGHUP", or "running".
std::string describeStatus(std::optional<int> status);
