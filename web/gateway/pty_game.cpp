#include "pty_game.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <boost/asio/post.hpp>
#include <cerrno>
#include <utility>

namespace asio = boost::asio;

namespace {

// How long the pipe of a game that has ended is read on before it is given up.
constexpr std::chrono::seconds kOutputGrace{1};

void setSize(int fd, TerminalSize size) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(size.rows);
  ws.ws_col = static_cast<unsigned short>(size.cols);
  ::ioctl(fd, TIOCSWINSZ, &ws);
}

// A terminal's master and slave, the slave opened by name as the child will open it, and the
// pipe that is to be the child's standard error. The slave stays open here until the child has
// opened it, so that the terminal never sees its last user go; so does the pipe's end, which the
// child opens by name too, since the thread that starts it has a table of descriptors of its own
// (spawner.hpp) that holds neither.
struct Terminal {
  int master = -1;
  int slave = -1;
  int output[2] = {-1, -1};  // read, write
  std::string name;
  std::string output_name;

  // A terminal of the page's size and its pipe, or why not, with nothing left open.
  static Result<std::shared_ptr<Terminal>> open(TerminalSize size) {
    auto t = std::make_shared<Terminal>();
    if (Result<Done> made = t->make(size); !made) {
      t->closeAll();
      return made.failure();
    }
    return t;
  }
  // What only the child needed, once it has started (or failed to).
  void closeChildsEnds() {
    for (int* fd : {&slave, &output[1]}) {
      if (*fd >= 0) ::close(*fd);
      *fd = -1;
    }
  }
  void closeAll() {
    closeChildsEnds();
    for (int* fd : {&master, &output[0]}) {
      if (*fd >= 0) ::close(*fd);
      *fd = -1;
    }
  }

 private:
  Result<Done> make(TerminalSize size) {
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    std::array<char, 64> path{};
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0 ||
        ::ptsname_r(master, path.data(), path.size()) != 0)
      return systemFailure("no pseudo-terminal");
    name = path.data();
    setSize(master, size);
    slave = ::open(name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) return systemFailure(name);
    if (::pipe2(output, O_CLOEXEC) != 0) return systemFailure("no pipe");
    output_name = "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(output[1]);
    return Done{};
  }
};

// Starts the game on the terminal named; its process id, or why not. The child leads a session
// of its own (POSIX_SPAWN_SETSID), so the terminal, opened after that, becomes its controlling
// terminal; its standard error is the pipe named `output`, and it keeps nothing of its parent's;
// every signal is as a fresh program has it.
Result<pid_t> spawnOn(const Launch& launch, const std::string& terminal,
                      const std::string& output) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, output.c_str(), O_WRONLY, 0);
  ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, terminal.c_str(), O_RDWR, 0);
  ::posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDOUT_FILENO);
  ::posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  ::posix_spawnattr_init(&attributes);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  ::posix_spawnattr_setsigmask(&attributes, &none);
  ::posix_spawnattr_setsigdefault(&attributes, &all);
  ::posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int error =
      ::posix_spawnp(&pid, launch.path(), &actions, &attributes, launch.argv(), launch.envp());
  ::posix_spawnattr_destroy(&attributes);
  ::posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return systemFailure(launch.path(), error);
  return pid;
}

}  // namespace

Launch::Launch(std::vector<std::string> command, std::vector<std::string> environment)
    : strings_(std::move(command)), arguments_(strings_.size()) {
  strings_.insert(strings_.end(), environment.begin(), environment.end());
  for (std::size_t k = 0; k < strings_.size(); ++k)
    (k < arguments_ ? argv_ : envp_).push_back(strings_[k].c_str());
  argv_.push_back(nullptr);
  envp_.push_back(nullptr);
}

Launch Launch::with(const std::vector<std::string>& more) const {
  const auto split = strings_.begin() + static_cast<std::ptrdiff_t>(arguments_);
  std::vector<std::string> environment(split, strings_.end());
  environment.insert(environment.end(), more.begin(), more.end());
  return Launch({strings_.begin(), split}, std::move(environment));
}

void PtyGame::start(asio::io_context& io, Spawner& spawner, std::shared_ptr<const Launch> launch,
                    TerminalSize size, Started started) {
  Result<std::shared_ptr<Terminal>> opened = Terminal::open(size);
  if (!opened) {
    asio::post(io, [started, failure = opened.failure()] { started(failure); });
    return;
  }
  std::shared_ptr<Terminal> terminal = std::move(*opened);
  spawner.post([&io, terminal, launch = std::move(launch), started = std::move(started)] {
    auto pid = spawnOn(*launch, terminal->name, terminal->output_name);
    // The game holds its terminal now (posix_spawn returns once the child runs the game): its
    // node is made inaccessible, so that no other process of the same user, another player's
    // game, may open it by name.
    if (pid) ::chmod(terminal->name.c_str(), 0);
    asio::post(io, [&io, terminal, started, pid = std::move(pid)] {
      terminal->closeChildsEnds();
      if (!pid) {
        terminal->closeAll();
        return started(Failure{pid.why()});
      }
      const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, *pid, 0));
      if (pidfd < 0) {
        // Without a handle, it could not be told apart from another process later given its id;
        // waited for here, it is gone at once.
        const Failure why = systemFailure("pidfd_open");
        ::kill(*pid, SIGKILL);
        ::waitpid(*pid, nullptr, 0);
        terminal->closeAll();
        return started(why);
      }
      started(std::make_unique<PtyGame>(io, *pid, terminal->master, pidfd, terminal->output[0]));
    });
  });
}

PtyGame::PtyGame(asio::io_context& io, pid_t pid, int master, int pidfd, int output)
    : pid_(pid),
      master_(io, master),
      pidfd_(io, pidfd),
      output_(io, output),
      output_deadline_(io) {}

PtyGame::~PtyGame() {
  // Never left behind, whatever happened to its player.
  if (!status_) {
    signal(SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

void PtyGame::watch(std::function<void(const std::string&)> relay, std::function<void()> ended) {
  relay_ = std::move(relay);
  ended_ = std::move(ended);
  waitForEnd();
  readOutput();
}

void PtyGame::waitForEnd() {
  pidfd_.async_wait(asio::posix::descriptor_base::wait_read, [this](boost::system::error_code e) {
    if (e == asio::error::operation_aborted) return;
    // Never blocks the gateway: under load, a wait sometimes ends while the game still runs, and
    // then waits again.
    int raw = 0;
    if (::waitpid(pid_, &raw, WNOHANG) != pid_) return waitForEnd();
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -WTERMSIG(raw);
    boost::system::error_code ignored;
    pidfd_.close(ignored);
    // What the game wrote before it ended is in the pipe already; only a process it left behind
    // could hold the pipe open past that.
    if (output_.is_open()) {
      output_deadline_.expires_after(kOutputGrace);
      output_deadline_.async_wait([this](boost::system::error_code e) {
        if (!e) endOutput();
      });
    }
    endIfDone();
  });
}

void PtyGame::readOutput() {
  output_.async_read_some(asio::buffer(output_buffer_),
                          [this](boost::system::error_code e, std::size_t n) {
                            if (e == asio::error::operation_aborted) return;
                            for (const std::string& line : lines_.take({output_buffer_.data(), n}))
                              relay_(line);
                            if (e) return endOutput();  // its end: every writer has gone
                            readOutput();
                          });
}

void PtyGame::endOutput() {
  if (!output_.is_open()) return;
  for (const std::string& line : lines_.finish()) relay_(line);
  boost::system::error_code ignored;
  output_.close(ignored);
  output_deadline_.cancel();
  endIfDone();
}

void PtyGame::endIfDone() {
  if (status_ && !output_.is_open() && ended_) std::exchange(ended_, nullptr)();
}

void PtyGame::resize(TerminalSize size) {
  if (master_.is_open()) setSize(master_.native_handle(), size);
}

void PtyGame::signal(int number) {
  if (!status_ && pidfd_.is_open())
    ::syscall(SYS_pidfd_send_signal, pidfd_.native_handle(), number, nullptr, 0);
}

void PtyGame::closeTerminal() {
  boost::system::error_code ignored;
  master_.close(ignored);
}

std::string describeStatus(std::optional<int> status) {
  if (!status) return "running";
  if (*status >= 0) return "exit " + std::to_string(*status);
  const char* name = ::sigabbrev_np(-*status);
  return name ? std::string("signal SIG") + name : "signal " + std::to_string(-*status);
}
