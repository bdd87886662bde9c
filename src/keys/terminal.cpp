#include "terminal.hpp"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdlib>

#include "game_limits.hpp"

namespace {

volatile std::sig_atomic_t stop_signal = 0;

// Only records the signal: the key loop sees it and leaves through the one path that restores
// the terminal. Nothing else is safe to do from a handler.
extern "C" void askToStop(int signal) {
  stop_signal = signal;
}

// Ctrl-C, a stopping server, a hang-up and the run-time timer.
std::array<int, 4> stopSignals() {
  return {SIGINT, SIGTERM, SIGHUP, runTimeSignal()};
}
std::array<struct sigaction, 4> saved_actions{};

// Installed before ncurses starts, which then leaves these signals alone. No SA_RESTART: a
// signal interrupts the wait for a key. A signal ignored from the start (nohup) stays ignored.
void catchStopSignals() {
  struct sigaction action {};
  action.sa_handler = askToStop;
  sigemptyset(&action.sa_mask);
  const auto signals = stopSignals();
  for (std::size_t k = 0; k < signals.size(); ++k) {
    sigaction(signals[k], &action, &saved_actions[k]);
    if (saved_actions[k].sa_handler == SIG_IGN) sigaction(signals[k], &saved_actions[k], nullptr);
  }
}

void releaseStopSignals() {
  const auto signals = stopSignals();
  for (std::size_t k = 0; k < signals.size(); ++k)
    sigaction(signals[k], &saved_actions[k], nullptr);
}

struct sigaction saved_suspend {};
bool suspend_ignored = false;

// A game that leads a session of its own, as the web gateway starts it, has no shell to be
// suspended to: the kernel drops a stop from its terminal, so ncurses's Ctrl-Z handler would only
// redraw, and ncurses takes the handler down and puts it back around every redraw, two system
// calls per key. Ignored before ncurses starts, Ctrl-Z is left alone.
void ignoreSuspendWithoutShell() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  suspend_ignored = getsid(0) == getpid() && sigaction(SIGTSTP, &ignore, &saved_suspend) == 0;
}

void restoreSuspend() {
  if (suspend_ignored) sigaction(SIGTSTP, &saved_suspend, nullptr);
  suspend_ignored = false;
}

bool colourWanted() {
  const char* no_color = std::getenv("NO_COLOR");
  return (no_color == nullptr || *no_color == '\0') && has_colors();
}

Look pickLook() {
  if (!colourWanted()) return {};
  start_color();
  use_default_colors();
  enum : short { PLAYER_PAIR = 1, OUTCOME_PAIR = 2 };
  init_pair(PLAYER_PAIR, COLOR_BLACK, COLOR_YELLOW);
  init_pair(OUTCOME_PAIR, COLOR_RED, -1);
  return {A_BOLD | COLOR_PAIR(PLAYER_PAIR), A_BOLD | COLOR_PAIR(OUTCOME_PAIR)};
}

// The stop signals and SIGWINCH are held back while the terminal is taken, and let through only
// inside the wait for input (ppoll sets the mask for its own duration): one that comes before the
// wait begins ends it at once, so the wait needs no timeout to look again. Waking once a second
// instead cost 500 waiting games 1 % of a core, and thousands a tenth of the machine.
sigset_t heldBack() {
  sigset_t held;
  sigemptyset(&held);
  for (const int signal : stopSignals()) sigaddset(&held, signal);
  sigaddset(&held, SIGWINCH);
  return held;
}

}  // namespace

Result<std::unique_ptr<Terminal>> Terminal::open(std::chrono::seconds idle) {
  stop_signal = 0;
  catchStopSignals();
  ignoreSuspendWithoutShell();
  sigset_t outside;
  const sigset_t held = heldBack();
  sigprocmask(SIG_BLOCK, &held, &outside);
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) {
    sigprocmask(SIG_SETMASK, &outside, nullptr);
    releaseStopSignals();
    restoreSuspend();
    const char* term = std::getenv("TERM");
    return Failure{std::string("trapwalk: cannot use the terminal type \"") + (term ? term : "") +
                   "\" for key play"};
  }
  std::unique_ptr<Terminal> terminal(new Terminal);
  terminal->screen_ = screen;
  terminal->outside_ = outside;
  cbreak();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  // Nothing on the screen is typed at, and a cursor left where the last cell was painted costs
  // bytes to move back on every step.
  curs_set(0);
  leaveok(stdscr, TRUE);
  // wgetch takes only what ncurses holds or the terminal has; waitForInput does the waiting.
  nodelay(stdscr, TRUE);
  // A redraw is a few cells: breaking it off for a key already typed saves nothing, and looking
  // for one costs every redraw two system calls.
  typeahead(-1);
  terminal->look_ = pickLook();
  terminal->idle_ = idle;
  terminal->last_key_ = Clock::now();
  // Until a screen has once been left and taken back, ncurses writes out after every cursor move
  // (for programs that use it only to move the cursor): a step went out in three writes, each a
  // wake-up for whatever reads the terminal. Leaving at once, before anything is drawn, makes the
  // first show take the screen back, and every redraw after it one write.
  endwin();
  return terminal;
}

Terminal::~Terminal() {
  endwin();
  delscreen(screen_);
  // A stop signal held back until now reaches askToStop, for playKeys to see.
  sigprocmask(SIG_SETMASK, &outside_, nullptr);
  releaseStopSignals();
  restoreSuspend();
}

KeyEvent Terminal::next() {
  bool ready = false;
  for (;;) {
    if (stop_signal != 0) return {KeyEvent::Stop};
    const int key = readKey(ready);
    if (key == KEY_RESIZE) return {KeyEvent::Resize};
    if (key != ERR) {
      if (idle_.count() > 0) last_key_ = Clock::now();
      return {KeyEvent::Press, key};
    }
    if (idle_.count() > 0 && Clock::now() - last_key_ >= idle_) return {KeyEvent::Idle};
    const Wait wait = waitForInput();
    if (wait == Wait::Gone) return {KeyEvent::Gone};
    ready = wait == Wait::Ready;
  }
}

// A key, or ERR when none has come. Input the wait has just seen is read at once: in its usual
// mode, which never blocks, ncurses would first poll for it, one system call more per key.
int Terminal::readKey(bool ready) {
  if (!ready) return wgetch(stdscr);
  nodelay(stdscr, FALSE);
  const int key = wgetch(stdscr);
  nodelay(stdscr, TRUE);
  return key;
}

// Until input comes (Ready), or a signal is let through or the idle limit's rest has passed
// (Again); Gone once the terminal has hung up, which the wait reports with no key to read.
Terminal::Wait Terminal::waitForInput() {
  timespec rest{};
  timespec* timeout = nullptr;
  if (idle_.count() > 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::nanoseconds>(idle_ - (Clock::now() - last_key_));
    if (left.count() <= 0) return Wait::Again;
    rest = {static_cast<time_t>(left.count() / 1'000'000'000),
            static_cast<long>(left.count() % 1'000'000'000)};
    timeout = &rest;
  }
  pollfd in{STDIN_FILENO, POLLIN, 0};
  if (ppoll(&in, 1, timeout, &outside_) != 1) return Wait::Again;
  if ((in.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return Wait::Gone;
  return Wait::Ready;
}

void Terminal::show() {
  wnoutrefresh(stdscr);
  doupdate();
}

int Terminal::stopSignal() {
  return stop_signal;
}
