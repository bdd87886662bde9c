// The game's own sandbox, tried from inside: a child enters it as the game does, then makes the
// calls a fault turned against the host would make, and each ends the child by SIGSYS; what a
// game needs still works. And the game itself, seen from outside while it waits for its player.
#include <fcntl.h>
#include <linux/futex.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "line_filter.hpp"
#include "sandbox.hpp"
#include "sanitizer.hpp"

namespace {

constexpr int KILLED_BY_THE_FILTER = 128 + SIGSYS;

// How a child ended: its exit status, or 128 + the signal that ended it.
int ended(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs `attempt` in a child that has entered the sandbox for `front`: how the child ended, 0 when
// the attempt came back, 100 when the sandbox could not be entered.
int inSandbox(SandboxFor front, const std::function<void()>& attempt) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (!enterSandbox(front)) _exit(100);
    attempt();
    _exit(0);
  }
  return ended(pid);
}

const char* nameOf(SandboxFor front) {
  return front == SandboxFor::KeyPlay ? "key play" : "the line dialogue";
}

struct Attempt {
  const char* what;
  std::function<void()> call;
};

// What a fault in the game turned against the host would try first.
std::vector<Attempt> forbidden() {
  static char* const no_arguments[] = {const_cast<char*>("true"), nullptr};
  return {
      {"open a file", [] { ::open("/etc/hostname", O_RDONLY); }},
      {"open one by the old call", [] { ::syscall(SYS_open, "/etc/hostname", O_RDONLY); }},
      {"create a file", [] { ::syscall(SYS_creat, "/tmp/sandboxed", 0600); }},
      {"look at a file",
       [] {
         struct stat file {};
         ::stat("/etc/hostname", &file);
       }},
      {"open a local socket", [] { ::socket(AF_UNIX, SOCK_STREAM, 0); }},
      {"open a network socket", [] { ::socket(AF_INET, SOCK_STREAM, 0); }},
      {"make a pipe",
       [] {
         int ends[2];
         ::pipe(ends);
       }},
      {"copy a descriptor", [] { ::dup(STDIN_FILENO); }},
      {"fork", [] { ::fork(); }},
      {"fork by the old call", [] { ::syscall(SYS_fork); }},
      {"vfork", [] { ::syscall(SYS_vfork); }},
      {"run a program", [] { ::execve("/bin/true", no_arguments, nullptr); }},
      {"trace itself", [] { ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr); }},
      {"trace its parent", [] { ::ptrace(PTRACE_ATTACH, getppid(), nullptr, nullptr); }},
      {"signal another process", [] { ::kill(getppid(), 0); }},
      {"signal another process's thread", [] { ::syscall(SYS_tgkill, getppid(), getppid(), 0); }},
      {"signal its process group", [] { ::kill(0, 0); }},
      {"signal every process", [] { ::kill(-1, 0); }},
      {"change a file's mode", [] { ::chmod("/tmp", 01777); }},
      {"change an open file's mode", [] { ::fchmod(STDIN_FILENO, 0600); }},
      {"change a file's mode by its folder", [] { ::fchmodat(AT_FDCWD, "/tmp", 01777, 0); }},
      {"map memory it can run",
       [] { ::mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0); }},
      {"make memory runnable",
       [] {
         static char page[4096] __attribute__((aligned(4096)));
         ::mprotect(page, sizeof page, PROT_READ | PROT_EXEC);
       }},
      {"raise a limit",
       [] {
         const rlimit more{RLIM_INFINITY, RLIM_INFINITY};
         ::setrlimit(RLIMIT_NOFILE, &more);
       }},
      {"change its process settings", [] { ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0); }},
      {"type into the terminal",
       [] {
         const char key = 'x';
         ::ioctl(STDIN_FILENO, TIOCSTI, &key);
       }},
      {"take the terminal", [] { ::ioctl(STDIN_FILENO, TIOCSCTTY, 0); }},
      {"wait on a futex",
       [] {
         int word = 0;
         ::syscall(SYS_futex, &word, FUTEX_WAIT_PRIVATE, 1, nullptr, nullptr, 0);
       }},
  };
}

TEST(SandboxTest, EveryCallAFaultWouldTryEndsTheGame) {
  for (const SandboxFor front : {SandboxFor::LineDialogue, SandboxFor::KeyPlay})
    for (const Attempt& attempt : forbidden())
      EXPECT_EQ(inSandbox(front, attempt.call), KILLED_BY_THE_FILTER)
          << nameOf(front) << ": " << attempt.what;
}

// The line dialogue's program, compiled in at build time, is what libseccomp writes from the list
// now: a rule changed since, or a program from another list, would sandbox the game by rules no
// one reads.
TEST(SandboxTest, TheLineDialoguesProgramIsLibseccompsFromTheList) {
  const Result<SeccompFilter> filter = sandboxFilter(SandboxFor::LineDialogue, 0);
  ASSERT_TRUE(filter) << filter.why();
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(seccomp_export_bpf(filter->get(), fileno(file)), 0);
  std::vector<sock_filter> exported(static_cast<std::size_t>(std::ftell(file)) /
                                    sizeof(sock_filter));
  std::rewind(file);
  ASSERT_EQ(std::fread(exported.data(), sizeof(sock_filter), exported.size(), file),
            exported.size());
  std::fclose(file);
  const std::span<const sock_filter> compiled = lineFilterProgram();
  ASSERT_EQ(compiled.size(), exported.size());
  for (std::size_t k = 0; k < exported.size(); ++k) {
    const sock_filter &a = compiled[k], &b = exported[k];
    EXPECT_TRUE(a.code == b.code && a.jt == b.jt && a.jf == b.jf && a.k == b.k)
        << "instruction " << k;
  }
}

// What both front ends do once sandboxed: read and write, wait, read the clock, allocate and give
// back much memory, throw an exception, end.
void playLikeAGame() {
  int ends[2];
  if (::pipe(ends) != 0) _exit(99);
  const pid_t pid = fork();
  if (pid == 0) {
    if (!enterSandbox(SandboxFor::LineDialogue)) _exit(100);
    const char line[] = "d\n";
    if (::write(ends[1], line, 2) != 2) _exit(1);
    pollfd ready{ends[0], POLLIN, 0};
    if (::poll(&ready, 1, 1000) != 1) _exit(2);
    char got[2];
    if (::read(ends[0], got, 2) != 2) _exit(3);
    if (std::chrono::steady_clock::now().time_since_epoch().count() == 0) _exit(4);
    std::vector<char> large(64 << 20, 'x');
    large.clear();
    large.shrink_to_fit();
    try {
      throw std::runtime_error("thrown");
    } catch (const std::runtime_error&) {
    }
    ::close(ends[0]);
    _exit(0);
  }
  ::close(ends[0]);
  ::close(ends[1]);
  EXPECT_EQ(ended(pid), 0);
}

TEST(SandboxTest, WhatAGameDoesStillWorks) {
  playLikeAGame();
}

// Key play ends by a stop signal raised again on itself, and ncurses stops it for Ctrl-Z by
// sending the stop to itself.
TEST(SandboxTest, KeyPlaySignalsItselfAndNothingElse) {
  EXPECT_EQ(inSandbox(SandboxFor::KeyPlay, [] { ::kill(getpid(), 0); }), 0);
  EXPECT_EQ(inSandbox(SandboxFor::KeyPlay,
                      [] {
                        std::signal(SIGTERM, SIG_DFL);
                        std::raise(SIGTERM);
                      }),
            128 + SIGTERM);
  EXPECT_EQ(inSandbox(SandboxFor::KeyPlay, [] { ::kill(getpid(), SIGHUP); }), 128 + SIGHUP);
  EXPECT_EQ(inSandbox(SandboxFor::LineDialogue, [] { ::kill(getpid(), 0); }), KILLED_BY_THE_FILTER)
      << "the line dialogue sends no signal at all";
}

// The terminal requests key play makes, and no other.
TEST(SandboxTest, KeyPlayAsksTheTerminalOnlyWhatNcursesAsks) {
  int master = -1, terminal = -1;
  ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
  auto ask = [terminal](unsigned long request) {
    return [terminal, request] {
      char room[64] = {};
      ::ioctl(terminal, request, room);
    };
  };
  for (const unsigned long request : {TCGETS, TIOCGWINSZ, TIOCGPGRP})
    EXPECT_EQ(inSandbox(SandboxFor::KeyPlay, ask(request)), 0) << "request " << request;
  EXPECT_EQ(inSandbox(SandboxFor::LineDialogue, ask(TCGETS)), KILLED_BY_THE_FILTER)
      << "the line dialogue asks its terminal nothing";
  EXPECT_EQ(inSandbox(SandboxFor::KeyPlay, ask(TIOCSWINSZ)), KILLED_BY_THE_FILTER);
  close(master);
  close(terminal);
}

// A line of /proc/PID/status or /proc/PID/limits that starts with `key`, without the key.
std::string procLine(pid_t pid, const std::string& file, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(key)) return line.substr(key.size());
  return "";
}

std::string squeezed(std::string text) {
  std::istringstream words(text);
  std::string out, word;
  while (words >> word) out += (out.empty() ? "" : " ") + word;
  return out;
}

// What /proc shows of a process: its seccomp mode (2: a filter), no new privileges, and the
// limits on processes and open files.
struct Seen {
  std::string seccomp, no_new_privileges, processes, files;
};

Seen seenFromOutside(pid_t pid) {
  return {squeezed(procLine(pid, "status", "Seccomp:")),
          squeezed(procLine(pid, "status", "NoNewPrivs:")),
          squeezed(procLine(pid, "limits", "Max processes")),
          squeezed(procLine(pid, "limits", "Max open files"))};
}

TEST(SandboxTest, NoNewPrivilegesProcessesOrFiles) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    if (!enterSandbox(SandboxFor::LineDialogue)) _exit(100);
    char byte;
    _exit(::read(ends[0], &byte, 1) == 1 ? 0 : 1);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const Seen seen = seenFromOutside(pid);
  EXPECT_EQ(seen.seccomp, "2");
  EXPECT_EQ(seen.no_new_privileges, "1");
  EXPECT_EQ(seen.processes, "0 0 processes");
  EXPECT_EQ(seen.files, "3 3 files");
  ASSERT_EQ(::write(ends[1], "x", 1), 1);
  EXPECT_EQ(ended(pid), 0);
}

// The game itself, with and without --sandbox, waiting for its player's first byte.
class SandboxedGameTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      ended(pid_);
    }
    for (int fd : {in_, out_, master_})
      if (fd >= 0) close(fd);
  }

  // The game on pipes in `dir`, with `args`.
  void start(const std::vector<std::string>& args, const std::string& dir = LEVELS_DIR) {
    int in[2], out[2];
    ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    std::vector<std::string> words = {TRAPWALK_BIN};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      if (chdir(dir.c_str()) != 0) _exit(126);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    in_ = in[1];
    out_ = out[0];
  }

  // Key play on a pseudo-terminal in `dir`, leading a session of its own as the web gateway
  // starts it.
  void startOnATerminal(const std::vector<std::string>& args, const std::string& dir = LEVELS_DIR) {
    std::vector<std::string> words = {TRAPWALK_BIN, "--keys"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    winsize size{24, 80, 0, 0};
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      setenv("TERM", "xterm-256color", 1);
      if (chdir(dir.c_str()) != 0) _exit(126);
      execv(argv[0], argv.data());
      _exit(127);
    }
    out_ = std::exchange(master_, -1);
    in_ = out_;
  }

  // Reads the game's output until it holds `text`.
  void readUntil(const std::string& text) {
    std::string seen;
    while (seen.find(text) == std::string::npos) {
      pollfd ready{out_, POLLIN, 0};
      if (poll(&ready, 1, 10000) != 1) throw std::runtime_error("no " + text + " in: " + seen);
      char buffer[4096];
      const ssize_t got = read(out_, buffer, sizeof buffer);
      if (got <= 0) throw std::runtime_error("the game ended before " + text + ": " + seen);
      seen.append(buffer, static_cast<std::size_t>(got));
    }
  }

  void send(const std::string& bytes) {
    ASSERT_EQ(write(in_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  pid_t pid_ = -1;
  int in_ = -1, out_ = -1, master_ = -1;
};

TEST_F(SandboxedGameTest, TheLineDialogueIsSandboxedBeforeItReadsAByte) {
  start({"--sandbox"});
  readUntil("(y/N) ");
  const Seen seen = seenFromOutside(pid_);
  EXPECT_EQ(seen.seccomp, "2");
  EXPECT_EQ(seen.no_new_privileges, "1");
  EXPECT_EQ(seen.processes, "0 0 processes");
  EXPECT_EQ(seen.files, "3 3 files");
}

TEST_F(SandboxedGameTest, WithoutTheOptionNothingIsForbidden) {
  start({});
  readUntil("(y/N) ");
  EXPECT_EQ(seenFromOutside(pid_).seccomp, "0");
}

TEST_F(SandboxedGameTest, KeyPlayIsSandboxedBeforeItReadsAKey) {
  startOnATerminal({"--sandbox"});
  readUntil("(y/N)");
  EXPECT_EQ(seenFromOutside(pid_).seccomp, "2");
}

// A menu level read inside the sandbox that is too large for the memory limit: key play ends with
// its last words and its status, as without the sandbox, not by the filter.
TEST_F(SandboxedGameTest, KeyPlayOutOfMemoryInTheSandboxSaysSo) {
  if (ADDRESS_SANITIZER) GTEST_SKIP() << "the sanitizer's allocator reports instead of failing";
  const std::string dir = testing::TempDir() + "sandbox_memory_" + std::to_string(getpid());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string make = std::string("'") + TRAPWALK_LEVEL_BIN +
                           "' random --size 2500 --seed 1 -o '" + dir + "/level1.lvl' >/dev/null";
  ASSERT_EQ(std::system(make.c_str()), 0);
  std::filesystem::copy_file(std::string(LEVELS_DIR) + "/level2.lvl", dir + "/level2.lvl");
  startOnATerminal({"--sandbox", "--memory-limit", std::to_string(16 << 20)}, dir);
  readUntil("(y/N)");
  send("y");
  send("3");
  readUntil("out of memory");
  EXPECT_EQ(ended(std::exchange(pid_, -1)), 1);
  std::filesystem::remove_all(dir);
}

// The level files the process holds open.
int levelFilesOpen(pid_t pid) {
  int count = 0;
  for (const auto& fd :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
    std::error_code gone;
    if (std::filesystem::read_symlink(fd.path(), gone).extension() == ".lvl") ++count;
  }
  return count;
}

// Both of the menu's levels are open while the menu waits; once a game is chosen, the game in play
// can read no level's bytes.
TEST_F(SandboxedGameTest, OnceAGameIsChosenNoLevelFileIsLeftOpen) {
  for (const std::string choice : {"1", "3"}) {
    start({"--sandbox"});
    readUntil("(y/N) ");
    EXPECT_EQ(levelFilesOpen(pid_), 2);
    send("y\n" + choice + "\n");
    readUntil("Enter where to go");
    EXPECT_EQ(levelFilesOpen(pid_), 0) << "menu choice " << choice;
    TearDown();
    pid_ = in_ = out_ = -1;
  }
}

TEST_F(SandboxedGameTest, ANamedLevelIsReadBeforeTheSandbox) {
  start({"--sandbox", "level1.lvl"});
  readUntil("Enter where to go");
  EXPECT_EQ(seenFromOutside(pid_).seccomp, "2");
}

// A menu level that is a named pipe is opened at start without waiting for its writer, and read
// inside the sandbox once chosen and written.
TEST_F(SandboxedGameTest, AMenuLevelThatIsANamedPipeIsReadInTheSandbox) {
  const std::string dir = testing::TempDir() + "sandbox_fifo_" + std::to_string(getpid());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(std::string(LEVELS_DIR) + "/level2.lvl", dir + "/level2.lvl");
  ASSERT_EQ(mkfifo((dir + "/level1.lvl").c_str(), 0600), 0);
  start({"--sandbox"}, dir);
  readUntil("(y/N) ");
  EXPECT_EQ(seenFromOutside(pid_).seccomp, "2");
  send("y\n3\n");
  {
    std::ifstream level(std::string(LEVELS_DIR) + "/level1.lvl", std::ios::binary);
    std::ofstream pipe(dir + "/level1.lvl", std::ios::binary);
    pipe << level.rdbuf();
  }
  readUntil("Enter where to go");
  EXPECT_EQ(seenFromOutside(pid_).seccomp, "2");
  std::filesystem::remove_all(dir);
}

}  // namespace
