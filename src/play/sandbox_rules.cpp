#include "sandbox_rules.hpp"

#include <linux/futex.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <termios.h>

#include <optional>
#include <string>
#include <vector>

#include "sanitizer.hpp"

namespace {

// A system call let through: always, or when one of its arguments meets a condition.
struct Allowed {
  int call;
  std::optional<scmp_arg_cmp> when = std::nullopt;
};

// An argument that must be `value`. Its lower 32 bits only: that is all the kernel reads of an
// int or a request number, whatever the caller left above them.
scmp_arg_cmp argumentIs(unsigned argument, scmp_datum_t value) {
  return {argument, SCMP_CMP_MASKED_EQ, 0xFFFF'FFFF, value};
}

// The calls each front end makes once the sandbox is on, found by running the game under
// strace -f along every way a game goes and ends (tests/sandbox/trace_calls.py): both front ends,
// random mazes and levels, a win, a bomb, q, Ctrl-C, SIGTERM, SIGHUP, the run time, the idle
// limit, a player who reads nothing, a resize, Ctrl-Z, running out of memory; on a pipe, a socket
// and a terminal, and as the web gateway starts key play. Both front ends:
std::vector<Allowed> gameCalls() {
  return {
      // The player's input and output, and the level file opened ahead, read and closed.
      {SCMP_SYS(read)},
      {SCMP_SYS(write)},
      // A line written in one call from its pieces: the line dialogue's screens, and either front
      // end's last words when memory runs out or a write fails.
      {SCMP_SYS(writev)},
      {SCMP_SYS(close)},
      // Waiting for input, for room to write and for a stop.
      {SCMP_SYS(ppoll)},
      {SCMP_SYS(poll)},
      // A stop's handler returning.
      {SCMP_SYS(rt_sigreturn)},
      // Key play's clock and the menu's seeds: the kernel answers without a system call where
      // it can read the clock source itself, and with this one where it cannot (in some virtual
      // machines).
      {SCMP_SYS(clock_gettime)},
      // Memory: the allocator's heap and mappings, and the hint for huge pages under a large
      // maze. Nothing mapped executable.
      {SCMP_SYS(brk)},
      {SCMP_SYS(mmap), scmp_arg_cmp{2, SCMP_CMP_MASKED_EQ, PROT_EXEC, 0}},
      {SCMP_SYS(munmap)},
      {SCMP_SYS(madvise)},
      // The first exception thrown, such as running out of memory: the unwinder's one-time set-up
      // ends by waking whoever waits for it, which no one does in a game of one thread.
      {SCMP_SYS(futex), argumentIs(1, FUTEX_WAKE | FUTEX_PRIVATE_FLAG)},
      // Signals' actions: the stops' given back their old ones at the end, as the run-time timer
      // is deleted (the stop source's end); in key play, also Ctrl-C's while it holds the
      // terminal, and ncurses's handler for Ctrl-Z, set and taken down around every redraw.
      {SCMP_SYS(rt_sigaction)},
      {SCMP_SYS(timer_delete)},
      {SCMP_SYS(exit_group)},
  };
}

// The line dialogue's own: a screen to a socket by sendmsg (whose flags make that one write
// non-blocking); the interval timer that bounds a write to a pipe or terminal whose reader
// stalls; the random bytes of a proof of work's challenge, drawn once the player is there.
std::vector<Allowed> lineCalls() {
  return {{SCMP_SYS(sendmsg)}, {SCMP_SYS(setitimer)}, {SCMP_SYS(getrandom)}};
}

// Key play's own: the terminal and the signals around it.
std::vector<Allowed> keyCalls(pid_t self) {
  std::vector<Allowed> calls = {
      // The signals ncurses and the wait for a key hold back, and let through again.
      {SCMP_SYS(rt_sigprocmask)},
      // Ctrl-Z: ncurses asks whether the game is in the foreground (TIOCGPGRP below), restores
      // the terminal and stops the game by sending the stop again, to itself; a wait it was in
      // resumes after. A stop signal that ended key play is raised again on the game itself
      // (glibc's raise names the process and the thread). No signal to another process.
      {SCMP_SYS(getpid)},
      {SCMP_SYS(getpgrp)},
      {SCMP_SYS(gettid)},
      {SCMP_SYS(kill), argumentIs(0, static_cast<scmp_datum_t>(self))},
      {SCMP_SYS(tgkill), argumentIs(0, static_cast<scmp_datum_t>(self))},
      {SCMP_SYS(restart_syscall)},
  };
  // The terminal's modes read and set (single keys without echo, given back on the way out and
  // around Ctrl-Z), typed-ahead keys dropped after Ctrl-Z, the window's size after a resize, the
  // terminal's foreground. No other request: none that types into the terminal (TIOCSTI) or
  // makes it the game's.
  for (const unsigned long request : {TCGETS, TCSETSW, TCFLSH, TIOCGWINSZ, TIOCGPGRP})
    calls.push_back({SCMP_SYS(ioctl), argumentIs(1, request)});
  return calls;
}

// In a build for the tests under AddressSanitizer, its runtime asks for the thread's signal stack
// before every call that does not return (an exception thrown, _exit): only asks, never sets one.
std::vector<Allowed> sanitizerCalls() {
#ifdef UNDER_ADDRESS_SANITIZER
  return {{SCMP_SYS(sigaltstack), scmp_arg_cmp{0, SCMP_CMP_EQ, 0, 0}}};
#else
  return {};
#endif
}

Failure refused(const std::string& what, int error) {
  return systemFailure("cannot enter the sandbox: " + what, error);
}

Result<Done> allow(const SeccompFilter& filter, const std::vector<Allowed>& calls) {
  for (const Allowed& a : calls) {
    const int error = a.when ? seccomp_rule_add(filter.get(), SCMP_ACT_ALLOW, a.call, 1, *a.when)
                             : seccomp_rule_add(filter.get(), SCMP_ACT_ALLOW, a.call, 0);
    if (error < 0) return refused("a rule for system call " + std::to_string(a.call), -error);
  }
  return Done{};
}

}  // namespace

Result<SeccompFilter> sandboxFilter(SandboxFor front, pid_t self) {
  SeccompFilter filter(seccomp_init(SCMP_ACT_KILL_PROCESS), seccomp_release);
  if (!filter) return refused("seccomp_init", ENOMEM);
  if (const int error =
          seccomp_attr_set(filter.get(), SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS);
      error < 0)
    return refused("seccomp_attr_set", -error);
  // The calls as a binary tree, not a list: the kernel runs the filter for every system call
  // number when it takes it (to keep the answers that never change), and a tree's paths are
  // short. The kernel takes it some 60 us sooner here (docs/measurements/sandbox.md).
  if (const int error = seccomp_attr_set(filter.get(), SCMP_FLTATR_CTL_OPTIMIZE, 2); error < 0)
    return refused("seccomp_attr_set", -error);
  if (const auto both = allow(filter, gameCalls()); !both) return both.failure();
  if (const auto runtime = allow(filter, sanitizerCalls()); !runtime) return runtime.failure();
  const Result<Done> own =
      allow(filter, front == SandboxFor::KeyPlay ? keyCalls(self) : lineCalls());
  if (!own) return own.failure();
  return filter;
}
