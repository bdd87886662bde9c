#include "terminal.hpp"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdlib>

#include "standard_streams.hpp"

namespace {

// A game that leads a session of its own, as the web gateway starts it, has no shell to be
// suspended to: the kernel drops a stop from its terminal, so ncurses's Ctrl-Z handler would only
// redraw, and ncurses takes the handler down and puts it back around every redraw, two system
// calls per key. Ignored before ncurses starts, Ctrl-Z is left alone.
ScopedSignal ignoreSuspendWithoutShell() {
  if (getsid(0) != getpid()) return {};
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  return ScopedSignal(SIGTSTP, ignore, false);
}

sigset_t resizeSignal() {
  sigset_t winch;
  sigemptyset(&winch);
  sigaddset(&winch, SIGWINCH);
  return winch;
}

// Resizes come through a descriptor in the wait for a key, not through ncurses's SIGWINCH
// handler: that one only sets a flag, and a resize that landed between the look at the flag and
// the wait would not be drawn until the next key. Held back while the terminal is taken,
// SIGWINCH makes a signalfd readable instead, whenever it comes. Without the descriptor (none
// left), SIGWINCH is let through to ncurses as before. `outside` receives the signal mask to give
// back.
int catchResizes(sigset_t& outside) {
  const sigset_t winch = resizeSignal();
  sigprocmask(SIG_BLOCK, &winch, &outside);
  const int fd = aboveStandardStreams(signalfd(-1, &winch, SFD_NONBLOCK | SFD_CLOEXEC));
  if (fd < 0) sigprocmask(SIG_SETMASK, &outside, nullptr);
  return fd;
}

// A resize still waiting is taken, so that it reaches nobody once the signal is let through.
void releaseResizes(int fd, const sigset_t& outside) {
  if (fd < 0) return;
  signalfd_siginfo info{};
  [[maybe_unused]] const ssize_t got = ::read(fd, &info, sizeof info);
  ::close(fd);
  sigprocmask(SIG_SETMASK, &outside, nullptr);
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

}  // namespace

Result<std::unique_ptr<Terminal>> Terminal::open(const StopSource& stops,
                                                 std::chrono::seconds idle) {
  // Before ncurses starts, which then leaves these signals alone.
  ScopedSignal interrupt = stops.catchInterrupt();
  ScopedSignal suspend = ignoreSuspendWithoutShell();
  sigset_t outside;
  const int resizes = catchResizes(outside);
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) {
    releaseResizes(resizes, outside);
    const char* term = std::getenv("TERM");
    return Failure{std::string("trapwalk: cannot use the terminal type \"") + (term ? term : "") +
                   "\" for key play"};
  }
  std::unique_ptr<Terminal> terminal(new Terminal(stops));
  terminal->screen_ = screen;
  terminal->interrupt_ = std::move(interrupt);
  terminal->suspend_ = std::move(suspend);
  terminal->resizes_ = resizes;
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
  releaseResizes(resizes_, outside_);
}

KeyEvent Terminal::next() {
  bool ready = false;
  for (;;) {
    // Between any two keys: a flood of them never reaches the wait below.
    if (stops_.stopped()) return {KeyEvent::Stop};
    const int key = readKey(ready);
    if (key == KEY_RESIZE) return {KeyEvent::Resize};
    if (key != ERR) {
      if (idle_.count() > 0) last_key_ = Clock::now();
      return {KeyEvent::Press, key};
    }
    if (idle_.count() > 0 && Clock::now() - last_key_ >= idle_) return {KeyEvent::Idle};
    const Wait wait = waitForInput();
    if (wait == Wait::Gone) return {KeyEvent::Gone};
    if (wait == Wait::Resized && takeNewSize()) return {KeyEvent::Resize};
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

// Until input comes (Ready), a resize (Resized), a stop or the idle limit's rest has passed
// (Again); Gone once the terminal has hung up, which the wait reports with no key to read. The
// stop's and the resizes' descriptors are in the wait, so that it needs no timeout to look
// again: waking once a second instead cost 500 waiting games 1 % of a core, and thousands a
// tenth of the machine. No signal mask is set around it.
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
  std::array<pollfd, 3> wait{
      {{STDIN_FILENO, POLLIN, 0}, {stops_.fd(), POLLIN, 0}, {resizes_, POLLIN, 0}}};
  if (ppoll(wait.data(), wait.size(), timeout, nullptr) <= 0) return Wait::Again;
  if (wait[1].revents != 0) return Wait::Again;
  if (wait[2].revents != 0) return Wait::Resized;
  if ((wait[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return Wait::Gone;
  return Wait::Ready;
}

// Tells ncurses the window's new size; false when it did not change. Not with resizeterm, which
// would queue a KEY_RESIZE that the next read then takes only after repainting the old screen at
// the new size: the redraw would go out twice.
bool Terminal::takeNewSize() {
  signalfd_siginfo info{};
  [[maybe_unused]] const ssize_t got = ::read(resizes_, &info, sizeof info);
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0)
    return false;
  if (!is_term_resized(size.ws_row, size.ws_col)) return false;
  resize_term(size.ws_row, size.ws_col);
  // What the terminal shows after a resize is its own affair: the redraw paints all of it.
  clearok(curscr, TRUE);
  return true;
}

void Terminal::show() {
  wnoutrefresh(stdscr);
  doupdate();
}
