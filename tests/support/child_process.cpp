#include "child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <utility>
#include <vector>

#include "game_options.hpp"

namespace {

// The program and its arguments as exec takes them, the game (or a copy of it) with the tests'
// own options. Built before the fork: the child only calls what is safe between fork and exec.
// The strings live in `words`.
std::vector<char*> argvOf(const std::string& program, const std::vector<std::string>& args,
                          std::vector<std::string>& words) {
  words = std::filesystem::path(program).filename() == "trapwalk" ? withTestOptions(args) : args;
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return argv;
}

// In the child, once its standard streams are in place.
[[noreturn]] void startProgram(const ChildSetup& setup, const std::vector<char*>& argv) {
  // The test ignores SIGPIPE; the game starts as a shell would start it, with the default action.
  signal(SIGPIPE, SIG_DFL);
  if (setup.addressSpaceLimit > 0) {
    const rlimit limit{setup.addressSpaceLimit, setup.addressSpaceLimit};
    setrlimit(RLIMIT_AS, &limit);
  }
  if (chdir(setup.dir.c_str()) != 0) _exit(126);
  execv(argv[0], argv.data());
  _exit(127);
}

pid_t spawn(const ChildSetup& setup, const std::string& program, int& in, int& out, int& err) {
  int pin[2], pout[2], perr[2];
  if (pipe2(pin, O_CLOEXEC) || pipe2(pout, O_CLOEXEC) || pipe2(perr, O_CLOEXEC))
    throw std::runtime_error("pipe failed");
  std::vector<std::string> words;
  const std::vector<char*> argv = argvOf(program, setup.args, words);
  const pid_t pid = fork();
  if (pid == 0) {
    if (setup.input == InputStream::Pipe)
      dup2(pin[0], 0);
    else if (setup.input == InputStream::Folder)
      dup2(open("/", O_RDONLY | O_DIRECTORY), 0);
    else
      close(0);
    if (setup.output == OutputStream::Full)
      dup2(open("/dev/full", O_WRONLY), 1);
    else if (setup.output == OutputStream::Discarded)
      dup2(open("/dev/null", O_WRONLY), 1);
    else
      dup2(pout[1], 1);
    if (setup.errors == ErrorStream::Closed)
      close(2);
    else
      dup2(perr[1], 2);
    if (setup.nonBlocking) fcntl(0, F_SETFL, O_NONBLOCK), fcntl(1, F_SETFL, O_NONBLOCK);
    startProgram(setup, argv);
  }
  close(pin[0]);
  close(pout[1]);
  close(perr[1]);
  in = pin[1];
  if (setup.input != InputStream::Pipe) close(in), in = -1;
  out = pout[0];
  err = perr[0];
  if (setup.errors != ErrorStream::Pipe) close(err), err = -1;
  signal(SIGPIPE, SIG_IGN);
  return pid;
}

// Moves what is ready on fd into sink; false once the pipe is closed.
bool drain(int fd, std::string& sink) {
  if (fd < 0) return false;
  char buffer[65536];
  const ssize_t got = read(fd, buffer, sizeof buffer);
  if (got > 0) sink.append(buffer, static_cast<std::size_t>(got));
  return got > 0 || (got < 0 && errno == EINTR);
}

// Walks through a list of feeds byte run by byte run.
class FeedCursor {
 public:
  explicit FeedCursor(const std::vector<Feed>& feeds) : feeds_(feeds) { skipSpent(); }
  bool done() const { return piece_ == feeds_.size(); }
  std::string_view ahead() const { return feeds_[piece_].bytes.substr(at_); }
  void advance(std::size_t n) {
    at_ += n;
    skipSpent();
  }

 private:
  void skipSpent() {
    while (piece_ < feeds_.size()) {
      const Feed& feed = feeds_[piece_];
      if (at_ < feed.bytes.size() && round_ < feed.times) return;
      if (!feed.bytes.empty() && at_ == feed.bytes.size() && ++round_ < feed.times) {
        at_ = 0;
        return;
      }
      ++piece_;
      round_ = at_ = 0;
    }
  }

  const std::vector<Feed>& feeds_;
  std::size_t piece_ = 0, round_ = 0, at_ = 0;
};

// A terminal turns every "\n" of the output into "\r\n".
std::string asWritten(std::string_view raw) {
  std::string text;
  for (std::size_t k = 0; k < raw.size(); ++k)
    if (!(raw[k] == '\r' && k + 1 < raw.size() && raw[k + 1] == '\n')) text.push_back(raw[k]);
  return text;
}

}  // namespace

int waitChild(pid_t pid, rusage* usage, std::chrono::milliseconds limit) {
  int status = 0;
  rusage spent{};
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool killed = false;
  for (;;) {
    const pid_t got = wait4(pid, &status, WNOHANG, &spent);
    if (got == pid || (got < 0 && errno != EINTR)) break;
    if (!killed && std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "the program still ran after " << limit.count() << " ms and was killed";
      kill(pid, SIGKILL);
      killed = true;
    }
    usleep(1000);
  }
  if (usage) *usage = spent;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void releaseFreedMemoryInChildren() {
  const char* options = std::getenv("ASAN_OPTIONS");
  const std::string more = std::string(options ? options : "") + ":quarantine_size_mb=0";
  setenv("ASAN_OPTIONS", more.c_str(), 1);
}

RunResult runWith(std::string_view input, const std::string& dir, const std::string& program,
                  const std::vector<std::string>& args) {
  return runFed({{input, 1}}, dir, program, args);
}

RunResult runFed(const std::vector<Feed>& input, const std::string& dir, const std::string& program,
                 const std::vector<std::string>& args) {
  int in, out, err;
  const pid_t pid = spawn({.dir = dir, .args = args}, program, in, out, err);
  fcntl(in, F_SETFL, O_NONBLOCK);
  RunResult result;
  FeedCursor feed(input);
  if (feed.done()) close(in), in = -1;
  while (out >= 0 || err >= 0) {
    pollfd fds[3] = {{out, POLLIN, 0}, {err, POLLIN, 0}, {in, POLLOUT, 0}};
    if (poll(fds, 3, 30000) <= 0) throw std::runtime_error("child made no progress for 30 s");
    if (fds[0].revents && !drain(out, result.out)) close(out), out = -1;
    if (fds[1].revents && !drain(err, result.err)) close(err), err = -1;
    if (fds[2].revents) {
      const std::string_view ahead = feed.ahead();
      const ssize_t wrote = write(in, ahead.data(), ahead.size());
      if (wrote > 0) feed.advance(static_cast<std::size_t>(wrote));
      if ((wrote < 0 && errno != EAGAIN && errno != EINTR) || feed.done()) close(in), in = -1;
    }
  }
  if (in >= 0) close(in);
  rusage usage{};
  result.status = waitChild(pid, &usage);
  result.max_rss_kb = usage.ru_maxrss;
  const auto seconds = [](timeval t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  result.cpu_seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  return result;
}

Session::Session(const std::string& dir, const std::string& program)
    : Session(ChildSetup{.dir = dir}, program) {}

Session::Session(const ChildSetup& setup, const std::string& program) {
  pid_ = spawn(setup, program, in_, out_, errfd_);
  if (errfd_ >= 0) fcntl(errfd_, F_SETFL, O_NONBLOCK);
}

Session::~Session() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitChild(pid_);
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

bool Session::trySend(std::string_view bytes) {
  fcntl(in_, F_SETFL, O_NONBLOCK);
  if (write(in_, bytes.data(), bytes.size()) >= 0) return true;
  if (errno != EAGAIN && errno != EINTR) return false;
  pollfd wait{in_, POLLOUT, 0};
  poll(&wait, 1, 100);
  return true;
}

bool Session::floodOneLine(std::chrono::seconds limit) {
  const std::string block(1 << 20, 'w');
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (trySend(block))
    if (std::chrono::steady_clock::now() >= deadline) return false;
  return true;
}

void Session::closeInput() {
  if (in_ >= 0) close(in_);
  in_ = -1;
}

void Session::closeOutput() {
  if (out_ >= 0) close(out_);
  out_ = -1;
}

int Session::finish() {
  closeInput();
  std::string rest;
  while (drain(out_, rest)) {
  }
  if (errfd_ >= 0) fcntl(errfd_, F_SETFL, 0);
  while (drain(errfd_, err_)) {
  }
  const int status = waitChild(pid_);
  pid_ = -1;
  return status;
}

PtySession::PtySession(const std::string& program) {
  // Standard error stays off the terminal, as with "2>/dev/null": the random games' log record
  // would land in the middle of the screens.
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  std::vector<std::string> words;
  const std::vector<char*> argv = argvOf(program, {}, words);
  pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  if (pid_ == 0) {
    dup2(null, 2);
    startProgram({}, argv);
  }
  close(null);
}

PtySession::~PtySession() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitChild(pid_);
  }
  if (master_ >= 0) close(master_);
}

bool PtySession::readMore(std::string& sink, int timeoutMs) {
  pollfd fds{master_, POLLIN, 0};
  if (poll(&fds, 1, timeoutMs) <= 0) throw std::runtime_error("no output for 10 s; have: " + sink);
  char buffer[4096];
  const ssize_t got = read(master_, buffer, sizeof buffer);
  if (got < 0 && errno == EINTR) return true;
  if (got <= 0) return false;  // EIO once the program has closed the terminal
  sink.append(buffer, static_cast<std::size_t>(got));
  return true;
}

std::string PtySession::takeEcho(std::string text) {
  if (!text.starts_with(echo_))
    throw std::runtime_error("expected the echo of \"" + echo_ + "\" first; have: " + text);
  text.erase(0, echo_.size());
  echo_.clear();
  return text;
}

std::string PtySession::readUntil(std::string_view suffix) {
  while (!asWritten(pending_).ends_with(suffix))
    if (!readMore(pending_, 10000)) break;
  return takeEcho(asWritten(std::exchange(pending_, {})));
}

void PtySession::send(std::string_view bytes) {
  for (char c : bytes)
    if (c != '\x04') echo_.push_back(c);  // the end-of-input key is not echoed
  while (!bytes.empty()) {
    const ssize_t wrote = write(master_, bytes.data(), bytes.size());
    if (wrote <= 0) throw std::runtime_error("typing on the terminal failed");
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
}

void PtySession::hangUp() {
  if (master_ >= 0) close(master_);
  master_ = -1;
}

int PtySession::finish(std::chrono::milliseconds limit) {
  if (master_ >= 0) {
    while (readMore(pending_, 10000)) {
    }
    rest_ = takeEcho(asWritten(std::exchange(pending_, {})));
  }
  const int status = waitChild(pid_, nullptr, limit);
  pid_ = -1;
  return status;
}
