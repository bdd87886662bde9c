#include "child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

pid_t spawn(const std::string& dir, const std::string& program,
            const std::vector<std::string>& args, int& in, int& out, int& err) {
  int pin[2], pout[2], perr[2];
  if (pipe2(pin, O_CLOEXEC) || pipe2(pout, O_CLOEXEC) || pipe2(perr, O_CLOEXEC))
    throw std::runtime_error("pipe failed");
  // Built before the fork: the child only calls what is safe between fork and exec.
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pin[0], 0);
    dup2(pout[1], 1);
    dup2(perr[1], 2);
    if (chdir(dir.c_str()) != 0) _exit(126);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(pin[0]);
  close(pout[1]);
  close(perr[1]);
  in = pin[1];
  out = pout[0];
  err = perr[0];
  signal(SIGPIPE, SIG_IGN);
  return pid;
}

int waitStatus(pid_t pid, long* max_rss_kb = nullptr) {
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  if (max_rss_kb) *max_rss_kb = usage.ru_maxrss;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Moves what is ready on fd into sink; false once the pipe is closed.
bool drain(int fd, std::string& sink) {
  char buffer[65536];
  const ssize_t got = read(fd, buffer, sizeof buffer);
  if (got > 0) sink.append(buffer, static_cast<std::size_t>(got));
  return got > 0 || (got < 0 && errno == EINTR);
}

}  // namespace

RunResult runWith(std::string_view input, const std::string& dir, const std::string& program,
                  const std::vector<std::string>& args) {
  int in, out, err;
  const pid_t pid = spawn(dir, program, args, in, out, err);
  fcntl(in, F_SETFL, O_NONBLOCK);
  RunResult result;
  std::size_t sent = 0;
  if (input.empty()) close(in), in = -1;
  while (out >= 0 || err >= 0) {
    pollfd fds[3] = {{out, POLLIN, 0}, {err, POLLIN, 0}, {in, POLLOUT, 0}};
    if (poll(fds, 3, 30000) <= 0) throw std::runtime_error("child made no progress for 30 s");
    if (fds[0].revents && !drain(out, result.out)) close(out), out = -1;
    if (fds[1].revents && !drain(err, result.err)) close(err), err = -1;
    if (fds[2].revents) {
      const ssize_t wrote = write(in, input.data() + sent, input.size() - sent);
      if (wrote > 0) sent += static_cast<std::size_t>(wrote);
      if (wrote < 0 && errno != EAGAIN && errno != EINTR) sent = input.size();
      if (sent == input.size()) close(in), in = -1;
    }
  }
  if (in >= 0) close(in);
  result.status = waitStatus(pid, &result.max_rss_kb);
  return result;
}

Session::Session(const std::string& dir, const std::string& program) {
  pid_ = spawn(dir, program, {}, in_, out_, errfd_);
  fcntl(errfd_, F_SETFL, O_NONBLOCK);
}

Session::~Session() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitStatus(pid_);
  }
  for (int fd : {in_, out_, errfd_})
    if (fd >= 0) close(fd);
}

std::string Session::readUntil(std::string_view suffix) {
  while (!std::string_view(pending_).ends_with(suffix)) {
    pollfd fds[2] = {{out_, POLLIN, 0}, {errfd_, POLLIN, 0}};
    if (poll(fds, 2, 10000) <= 0) throw std::runtime_error("no output for 10 s; have: " + pending_);
    if (fds[1].revents) drain(errfd_, err_);
    if (fds[0].revents && !drain(out_, pending_)) break;
  }
  return std::exchange(pending_, {});
}

void Session::send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = write(in_, bytes.data(), bytes.size());
    if (wrote <= 0) throw std::runtime_error("write to child failed");
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
}

void Session::closeInput() {
  if (in_ >= 0) close(in_);
  in_ = -1;
}

int Session::finish() {
  closeInput();
  std::string rest;
  while (drain(out_, rest)) {
  }
  fcntl(errfd_, F_SETFL, 0);
  while (drain(errfd_, err_)) {
  }
  const int status = waitStatus(pid_);
  pid_ = -1;
  return status;
}
