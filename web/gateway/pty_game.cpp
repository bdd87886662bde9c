#include "pty_game.hpp"

#include <fcntl.h>
#include <linux/close_range.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <boost/asio/post.hpp>
#include <cerrno>
#include <cstring>

namespace asio = boost::asio;

namespace {

// Signals the gateway ignores or catches: a game starts with them as a fresh program does.
constexpr std::array kFreshSignals{SIGPIPE, SIGXFSZ, SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGCHLD};

void setSize(int fd, TerminalSize size) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(size.rows);
  ws.ws_col = static_cast<unsigned short>(size.cols);
  ::ioctl(fd, TIOCSWINSZ, &ws);
}

std::string failed(const char* what, int error) {
  return std::string(what) + ": " + std::strerror(error);
}

// A terminal's master and slave, the slave opened by name as the child will open it. The slave
// stays open here until the child has opened it, so that the terminal never sees its last user go.
struct Terminal {
  int master = -1;
  int slave = -1;
  std::string name;
  std::string why;

  explicit Terminal(TerminalSize size) {
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    std::array<char, 64> path{};
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0 ||
        ::ptsname_r(master, path.data(), path.size()) != 0) {
      why = failed("no pseudo-terminal", errno);
      return;
    }
    name = path.data();
    setSize(master, size);
    slave = ::open(name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) why = failed(name.c_str(), errno);
  }
  void closeAll() {
    if (master >= 0) ::close(master);
    if (slave >= 0) ::close(slave);
    master = slave = -1;
  }
};

// Everything the child needs, in memory it shares with the waiting parent until it runs the game.
struct ChildPlan {
  const Launch* launch;
  const char* terminal;
  int error;  // set by a child that could not run the game
};

// The child, between clone and exec: system calls only, so that nothing in it touches the state
// of the gateway whose memory it shares (no allocation, no locks, no sanitizer bookkeeping).
// First it leaves the gateway's descriptor table, keeping standard input, output and error
// (the log) and copying nothing else; then it leads a session of its own, whose controlling
// terminal the terminal becomes when opened; then fresh signal dispositions, none blocked.
[[gnu::no_sanitize_address]] int runGame(void* argument) {
  auto* plan = static_cast<ChildPlan*>(argument);
  long fd = -1;
  if (::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_UNSHARE) == 0 && ::syscall(SYS_setsid) >= 0 &&
      (fd = ::syscall(SYS_openat, AT_FDCWD, plan->terminal, O_RDWR)) >= 0 &&
      ::syscall(SYS_dup2, fd, 0) == 0 && ::syscall(SYS_dup2, fd, 1) == 1 &&
      (fd <= STDERR_FILENO || ::syscall(SYS_close, fd) == 0)) {
    // The kernel's own sigaction: a handler, flags, a restorer and a mask of 64 signals.
    const struct {
      void (*handler)(int);
      unsigned long flags;
      void (*restorer)();
      unsigned long mask;
    } fresh{SIG_DFL, 0, nullptr, 0};
    for (int number : kFreshSignals)
      ::syscall(SYS_rt_sigaction, number, &fresh, nullptr, sizeof fresh.mask);
    const unsigned long none = 0;
    ::syscall(SYS_rt_sigprocmask, SIG_SETMASK, &none, nullptr, sizeof none);
    ::syscall(SYS_execve, plan->launch->path(), plan->launch->argv(), plan->launch->envp());
  }
  plan->error = errno;
  ::syscall(SYS_exit, 127);
  return 127;
}

// Starts the game on the terminal named; 0, or the error that kept it from running. Not
// posix_spawn: its child copies the gateway's whole descriptor table and then closes every one
// of them, thousands with thousands of players: 2 to 3 ms of processor time more for each game
// started while 3,000 pages are open. This child shares the table (CLONE_FILES) until close_range
// gives it one of its own holding only the first three. CLONE_VFORK: the thread waits until the
// child runs the game.
int spawnOn(const Launch& launch, const std::string& terminal, pid_t& pid) {
  constexpr std::size_t kStack = 64 * 1024;
  void* stack = ::mmap(nullptr, kStack, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (stack == MAP_FAILED) return errno;
  ChildPlan plan{&launch, terminal.c_str(), 0};
  // No signal may reach the child while it still runs on the gateway's memory with its handlers.
  sigset_t all, before;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  pid = ::clone(runGame, static_cast<char*>(stack) + kStack,
                CLONE_VM | CLONE_VFORK | CLONE_FILES | SIGCHLD, &plan);
  const int error = pid < 0 ? errno : plan.error;
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ::munmap(stack, kStack);
  if (pid > 0 && error != 0) ::waitpid(pid, nullptr, 0);
  return error;
}

}  // namespace

Launch::Launch(std::vector<std::string> command, std::vector<std::string> environment)
    : strings_(std::move(command)) {
  const std::size_t arguments = strings_.size();
  strings_.insert(strings_.end(), environment.begin(), environment.end());
  for (std::size_t k = 0; k < strings_.size(); ++k)
    (k < arguments ? argv_ : envp_).push_back(strings_[k].c_str());
  argv_.push_back(nullptr);
  envp_.push_back(nullptr);
}

void PtyGame::start(asio::io_context& io, asio::thread_pool& spawner, const Launch& launch,
                    TerminalSize size, Started started) {
  auto terminal = std::make_shared<Terminal>(size);
  if (!terminal->why.empty()) {
    terminal->closeAll();
    asio::post(io, [started, why = terminal->why] { started(nullptr, why); });
    return;
  }
  asio::post(spawner, [&io, &launch, terminal, started = std::move(started)] {
    pid_t pid = -1;
    const int status = spawnOn(launch, terminal->name, pid);
    asio::post(io, [&io, &launch, terminal, started, status, pid] {
      // The game holds its terminal now: its node is made inaccessible, so that no other
      // process of the same user (another player's game) may open it by name.
      ::fchmod(terminal->slave, 0);
      ::close(terminal->slave);
      terminal->slave = -1;
      if (status != 0) {
        terminal->closeAll();
        return started(nullptr, failed(launch.path(), status));
      }
      const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
      if (pidfd < 0) {
        // Without a handle, it could not be told apart from another process later given its id;
        // waited for here, it is gone at once.
        const std::string why = failed("pidfd_open", errno);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        terminal->closeAll();
        return started(nullptr, why);
      }
      started(std::make_unique<PtyGame>(io, pid, terminal->master, pidfd), "");
    });
  });
}

PtyGame::PtyGame(asio::io_context& io, pid_t pid, int master, int pidfd)
    : pid_(pid), master_(io, master), pidfd_(io, pidfd) {}

PtyGame::~PtyGame() {
  // Never left behind, whatever happened to its player.
  if (!status_) {
    signal(SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

void PtyGame::onEnd(std::function<void()> ended) {
  pidfd_.async_wait(asio::posix::descriptor_base::wait_read,
                    [this, ended = std::move(ended)](boost::system::error_code error) mutable {
                      if (error == asio::error::operation_aborted) return;
                      // Never blocks the gateway: under load, a wait sometimes ends while the
                      // game still runs, and then waits again.
                      int raw = 0;
                      if (::waitpid(pid_, &raw, WNOHANG) != pid_) return onEnd(std::move(ended));
                      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -WTERMSIG(raw);
                      boost::system::error_code ignored;
                      pidfd_.close(ignored);
                      ended();
                    });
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
