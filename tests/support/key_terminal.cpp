#include "key_terminal.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "game_options.hpp"

namespace {

// The settings a fresh pseudo-terminal starts with: the shell's, before a game takes it.
termios freshSettings() {
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
  termios t{};
  tcgetattr(slave, &t);
  close(master);
  close(slave);
  return t;
}

}  // namespace

std::string arrowKey(char letter) {
  switch (letter) {
    case 'w':
      return "\x1bOA";
    case 's':
      return "\x1bOB";
    case 'd':
      return "\x1bOC";
    default:
      return "\x1bOD";
  }
}

namespace {

// What a shell with job control does with a command, in the pseudo-terminal's session: the
// command in a process group of its own, given the terminal; after a stop, the terminal back for
// a moment, a line saying so, and the command in the foreground again. Returns its exit status.
int runAsAJob(char* const* argv) {
  // The shell is not stopped by taking the terminal back from the background.
  ::signal(SIGTTOU, SIG_IGN);
  const pid_t job = fork();
  if (job == 0) {
    setpgid(0, 0);
    tcsetpgrp(STDIN_FILENO, getpid());
    ::signal(SIGTTOU, SIG_DFL);
    execv(argv[0], argv);
    _exit(127);
  }
  setpgid(job, job);
  tcsetpgrp(STDIN_FILENO, job);
  for (;;) {
    int status = 0;
    if (waitpid(job, &status, WUNTRACED) < 0) return 126;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    tcsetpgrp(STDIN_FILENO, getpgrp());
    const std::string mark = std::string("\r\n") + std::string(STOPPED_MARK) + "\r\n";
    [[maybe_unused]] const ssize_t wrote = write(STDOUT_FILENO, mark.data(), mark.size());
    usleep(200 * 1000);
    tcsetpgrp(STDIN_FILENO, job);
    kill(-job, SIGCONT);
  }
}

}  // namespace

bool sameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

KeyTerminal::KeyTerminal(const Launch& launch) : before_(freshSettings()) {
  winsize size{24, 80, 0, 0};
  std::vector<std::string> words = launch.command;
  if (words.empty()) {
    words = {TRAPWALK_BIN, "--keys"};
    for (const std::string& word : withTestOptions(launch.args)) words.push_back(word);
  }
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const std::string state = testing::TempDir() + "key_terminal_state";
  pid_ = forkpty(&master_, nullptr, &before_, &size);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  if (pid_ == 0) {
    if (!launch.errors_to.empty()) {
      const int err = open(launch.errors_to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(err, 2);
    }
    setenv("TERM", launch.term.c_str(), 1);
    if (launch.no_color.empty())
      unsetenv("NO_COLOR");
    else
      setenv("NO_COLOR", launch.no_color.c_str(), 1);
    setenv("XDG_STATE_HOME", (launch.state_home.empty() ? state : launch.state_home).c_str(), 1);
    if (launch.lang.empty()) {
      unsetenv("LANG");
    } else {
      setenv("LANG", launch.lang.c_str(), 1);
    }
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    unsetenv("LINES");
    unsetenv("COLUMNS");
    ::signal(SIGPIPE, SIG_DFL);
    for (const int number : launch.ignored) ::signal(number, SIG_IGN);
    if (chdir(LEVELS_DIR) != 0) _exit(120);
    if (launch.under_a_shell) _exit(runAsAJob(argv.data()));
    execv(argv[0], argv.data());
    _exit(127);
  }
}

KeyTerminal::~KeyTerminal() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  close(master_);
}

std::string KeyTerminal::readUntil(std::string_view text) {
  // Long enough for a sanitized build to load a level of side 4096 on a busy machine.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (fresh().find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline || closed_)
      throw std::runtime_error("no \"" + std::string(text) + "\" in: " + fresh());
    readSome(1000);
  }
  return take();
}

std::string KeyTerminal::readAnswer() {
  if (!readSome(10000)) throw std::runtime_error("no answer");
  while (readSome(40)) {
  }
  return take();
}

void KeyTerminal::send(std::string_view bytes) {
  while (!bytes.empty()) {
    pollfd fds{master_, POLLIN | POLLOUT, 0};
    if (poll(&fds, 1, 10000) <= 0) throw std::runtime_error("the game takes no keys");
    if ((fds.revents & POLLIN) != 0) readSome(0);
    if ((fds.revents & POLLOUT) == 0) continue;
    const ssize_t wrote = write(master_, bytes.data(), std::min<std::size_t>(bytes.size(), 64));
    if (wrote <= 0) throw std::runtime_error("typing failed");
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
}

bool KeyTerminal::flood(char key, std::chrono::milliseconds limit) {
  const std::string keys(256, key);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!closed_ && std::chrono::steady_clock::now() < deadline) {
    pollfd fds{master_, POLLIN | POLLOUT, 0};
    if (poll(&fds, 1, 100) <= 0) continue;
    if ((fds.revents & (POLLIN | POLLHUP | POLLERR)) != 0) readSome(0);
    if ((fds.revents & POLLOUT) != 0 && !closed_) {
      [[maybe_unused]] const ssize_t wrote = write(master_, keys.data(), keys.size());
    }
  }
  return closed_;
}

void KeyTerminal::resize(unsigned short lines, unsigned short columns) {
  winsize size{lines, columns, 0, 0};
  ioctl(master_, TIOCSWINSZ, &size);
}

void KeyTerminal::sendSignal(int sig) {
  kill(pid_, sig);
}

int KeyTerminal::finish() {
  while (readSome(20000)) {
  }
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

termios KeyTerminal::settings() const {
  termios t{};
  tcgetattr(master_, &t);
  return t;
}

std::string KeyTerminal::take() {
  std::string text = fresh();
  taken_ = out_.size();
  return text;
}

bool KeyTerminal::readSome(int timeoutMs) {
  pollfd fds{master_, POLLIN, 0};
  if (poll(&fds, 1, timeoutMs) <= 0) return false;
  char buffer[65536];
  const ssize_t got = read(master_, buffer, sizeof buffer);
  if (got <= 0) {
    closed_ = true;  // EIO once the game has closed the terminal
    return false;
  }
  out_.append(buffer, static_cast<std::size_t>(got));
  return true;
}
