#include "terminal.hpp"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <term.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "standard_streams.hpp"

namespace {

// Ctrl-Z. A game that leads a session of its own, as the web gateway starts it, has no shell to be
// suspended to: the kernel drops a stop from its terminal, so it is ignored. Elsewhere it is
// ours: held back and read from the signalfd like a resize. Its handler never runs; it is there
// so that ncurses, which takes a SIGTSTP left at its default for its own, leaves the signal
// alone: ncurses takes its handler down and puts it back around every redraw, two system calls
// per key.
ScopedSignal takeSuspend(bool& ours) {
  struct sigaction now {};
  sigaction(SIGTSTP, nullptr, &now);
  ours = false;
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  if (getsid(0) == getpid()) {
    action.sa_handler = SIG_IGN;
    return ScopedSignal(SIGTSTP, action, false);
  }
  if (now.sa_handler == SIG_IGN) return {};
  ours = true;
  action.sa_handler = [](int) {};
  return ScopedSignal(SIGTSTP, action, false);
}

sigset_t heldSignals(bool suspend) {
  sigset_t held;
  sigemptyset(&held);
  sigaddset(&held, SIGWINCH);
  if (suspend) sigaddset(&held, SIGTSTP);
  return held;
}

// Resizes (and Ctrl-Z) come through a descriptor in the wait for a key, not through a handler
// that sets a flag: a resize that landed between the look at the flag and the wait would not be
// drawn until the next key. Held back while the terminal is taken, the signals make a signalfd
// readable instead, whenever they come. Without the descriptor (none left), they are let
// through as before, and ncurses's handlers take them. `outside` receives the mask to give back.
int catchSignals(const sigset_t& held, sigset_t& outside) {
  sigprocmask(SIG_BLOCK, &held, &outside);
  const int fd = aboveStandardStreams(signalfd(-1, &held, SFD_NONBLOCK | SFD_CLOEXEC));
  if (fd < 0) sigprocmask(SIG_SETMASK, &outside, nullptr);
  return fd;
}

// Signals still waiting are taken, so that they reach nobody once let through.
void releaseSignals(int fd, const sigset_t& outside) {
  if (fd < 0) return;
  signalfd_siginfo info{};
  while (::read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
  }
  ::close(fd);
  sigprocmask(SIG_SETMASK, &outside, nullptr);
}

bool colourWanted() {
  const char* no_color = std::getenv("NO_COLOR");
  return (no_color == nullptr || *no_color == '\0') && has_colors();
}

// Whether the terminal's alternate character set has every piece of a wall drawing.
bool drawsLines() {
  const char* acsc = tigetstr(const_cast<char*>("acsc"));
  if (acsc == nullptr || acsc == reinterpret_cast<char*>(-1)) return false;
  const std::string pairs(acsc);
  for (const char piece : std::string_view("qxlkmjtuvwn")) {
    bool found = false;
    for (std::size_t k = 0; k + 1 < pairs.size(); k += 2) found = found || pairs[k] == piece;
    if (!found) return false;
  }
  return true;
}

// A capability the terminal's description has.
bool hasCapability(const char* name) {
  const char* value = tigetstr(const_cast<char*>(name));
  return value != nullptr && value != reinterpret_cast<char*>(-1) && *value != '\0';
}

bool utf8Locale() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

Look pickLook(bool ascii) {
  Look look;
  look.utf8 = utf8Locale();
  look.walls = !ascii && (look.utf8 || drawsLines()) ? Walls::Lines : Walls::Ascii;
  if (!colourWanted()) return look;
  start_color();
  use_default_colors();
  enum : short { PLAYER = 1, OUTCOME, TRAIL, BOMB, FLAG, WALK, PLAIN };
  init_pair(PLAYER, COLOR_BLACK, COLOR_YELLOW);
  init_pair(OUTCOME, COLOR_RED, -1);
  // Grey where the terminal has it: the trail stays behind the walls.
  init_pair(TRAIL, COLORS >= 16 ? 8 : COLOR_BLUE, -1);
  init_pair(BOMB, COLOR_WHITE, COLOR_RED);
  init_pair(FLAG, COLOR_GREEN, -1);
  init_pair(WALK, COLOR_CYAN, -1);
  init_pair(PLAIN, -1, -1);
  // Colour alone, without bold or dim, on what a step repaints: turning bold or dim off takes
  // resetting every attribute and then the colour again, some 20 bytes more a step.
  look.plain = COLOR_PAIR(PLAIN);
  look.player = COLOR_PAIR(PLAYER);
  look.outcome = A_BOLD | COLOR_PAIR(OUTCOME);
  look.trail = COLOR_PAIR(TRAIL);
  look.bomb = A_BOLD | COLOR_PAIR(BOMB);
  look.flag = A_BOLD | COLOR_PAIR(FLAG);
  look.walk = A_BOLD | COLOR_PAIR(WALK);
  return look;
}

// The arrow keys as this terminal's description says it sends them, in keypad mode too.
void learnArrows(KeyDecoder& keys) {
  const std::pair<const char*, int> arrows[] = {
      {"kcuu1", KEY_UP}, {"kcud1", KEY_DOWN}, {"kcub1", KEY_LEFT}, {"kcuf1", KEY_RIGHT}};
  for (const auto& [name, key] : arrows) {
    const char* sequence = tigetstr(const_cast<char*>(name));
    if (sequence != nullptr && sequence != reinterpret_cast<char*>(-1)) keys.learn(sequence, key);
  }
}

timespec asTimespec(KeyClock::duration d) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
  return {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

// How long the rest of an escape sequence may take to come before the bytes held are taken as
// they are: a lone Escape key.
constexpr auto SEQUENCE_WAIT = std::chrono::milliseconds(30);

}  // namespace

void setKeyPlayModes() {
  cbreak();
  noecho();
  nonl();
  // The arrow keys in the form the terminal's description names, in keypad mode; the keys are
  // read by key play, not by ncurses.
  keypad(stdscr, TRUE);
  // Nothing on the screen is typed at, and a cursor left where the last cell was painted costs
  // bytes to move back on every step.
  curs_set(0);
  leaveok(stdscr, TRUE);
  // A redraw is a few cells: breaking it off for a key already typed saves nothing, and looking
  // for one costs every redraw two system calls.
  typeahead(-1);
}

std::optional<std::string> unfitTerminal() {
  const char* term = std::getenv("TERM");
  int error = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &error) != OK)
    return std::string("trapwalk: key play does not know the terminal type \"") +
           (term ? term : "") + "\"";
  const bool moves = hasCapability("cup");
  del_curterm(cur_term);
  cur_term = nullptr;
  if (moves) return std::nullopt;
  return std::string("trapwalk: key play needs a terminal that can move its cursor, and \"") +
         (term ? term : "") + "\" cannot: play without --keys";
}

Result<std::unique_ptr<Terminal>> Terminal::open(const StopSource& stops, std::chrono::seconds idle,
                                                 bool ascii) {
  // UTF-8 walls where the locale is UTF-8. Only key play reads the locale: the line dialogue's
  // bytes never depend on it.
  std::setlocale(LC_ALL, "");
  // Before ncurses starts, which then leaves these signals alone.
  ScopedSignal interrupt = stops.catchInterrupt();
  bool owns_suspend = false;
  ScopedSignal suspend = takeSuspend(owns_suspend);
  sigset_t outside;
  const int signals = catchSignals(heldSignals(owns_suspend), outside);
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) {
    releaseSignals(signals, outside);
    const char* term = std::getenv("TERM");
    return Failure{std::string("trapwalk: cannot use the terminal type \"") + (term ? term : "") +
                   "\" for key play"};
  }
  std::unique_ptr<Terminal> terminal(new Terminal(stops));
  terminal->screen_ = screen;
  terminal->interrupt_ = std::move(interrupt);
  terminal->suspend_ = std::move(suspend);
  terminal->owns_suspend_ = owns_suspend && signals >= 0;
  terminal->signals_ = signals;
  terminal->outside_ = outside;
  setKeyPlayModes();
  learnArrows(terminal->keys_);
  terminal->look_ = pickLook(ascii);
  terminal->idle_ = idle;
  terminal->last_key_ = KeyClock::now();
  // Until a screen has once been left and taken back, ncurses writes out after every cursor move
  // (for programs that use it only to move the cursor): a step went out in three writes, each a
  // wake-up for whatever reads the terminal. Leaving at once, before anything is drawn, makes the
  // first show take the screen back, and every redraw after it one write.
  endwin();
  return terminal;
}

Terminal::~Terminal() {
  // A terminal without a screen of its own for full-screen programs (vt100) keeps the board, and
  // what is printed after the game starts on its last line, where ncurses leaves the cursor: on
  // top of the status line, whose end would show through after a shorter line.
  if (!hasCapability("rmcup")) {
    wmove(stdscr, getmaxy(stdscr) - 1, 0);
    wclrtoeol(stdscr);
    show();
  }
  endwin();
  delscreen(screen_);
  releaseSignals(signals_, outside_);
}

KeyEvent Terminal::next(std::optional<KeyClock::time_point> wake) {
  for (;;) {
    // Between any two keys: a flood of them never reaches the wait below.
    if (stops_.stopped()) return {KeyEvent::Stop};
    if (const std::optional<int> key = keys_.next(false)) {
      if (idle_.count() > 0) last_key_ = KeyClock::now();
      return {KeyEvent::Press, *key};
    }
    const KeyClock::time_point now = KeyClock::now();
    if (idle_.count() > 0 && now - last_key_ >= idle_) return {KeyEvent::Idle};
    if (wake && now >= *wake) return {KeyEvent::Tick};
    const bool part = keys_.holdsPart();
    const std::optional<KeyClock::time_point> until =
        part ? std::optional(now + SEQUENCE_WAIT) : wakeAt(wake);
    switch (waitFor(until)) {
      case Wait::Input:
        if (!readInput()) return {KeyEvent::Gone};
        break;
      case Wait::Signal:
        if (const KeyEvent event = takeSignal(); event.kind != KeyEvent::Tick) return event;
        break;
      case Wait::Timeout:
        if (part) keys_.feed({});
        if (part) {
          if (const std::optional<int> key = keys_.next(true)) return {KeyEvent::Press, *key};
        }
        break;
      case Wait::Again:
        break;
      case Wait::Gone:
        return {KeyEvent::Gone};
    }
  }
}

// The earlier of the caller's time and the end of the idle limit.
std::optional<KeyClock::time_point> Terminal::wakeAt(
    std::optional<KeyClock::time_point> wake) const {
  if (idle_.count() <= 0) return wake;
  const KeyClock::time_point idle_end = last_key_ + idle_;
  return wake && *wake < idle_end ? *wake : idle_end;
}

// Until input comes, a signal, a stop (Again) or `until` (Timeout); Gone once the terminal has
// hung up, which the wait reports with no key to read. The stop's and the signals' descriptors
// are in the wait, so that it needs no timeout to look again: waking once a second instead cost
// 500 waiting games 1 % of a core, and thousands a tenth of the machine. No signal mask is set
// around it.
Terminal::Wait Terminal::waitFor(std::optional<KeyClock::time_point> until) {
  timespec rest{};
  if (until) {
    const auto left = *until - KeyClock::now();
    if (left.count() <= 0) return Wait::Timeout;
    rest = asTimespec(left);
  }
  std::array<pollfd, 3> wait{
      {{STDIN_FILENO, POLLIN, 0}, {stops_.fd(), POLLIN, 0}, {signals_, POLLIN, 0}}};
  const int ready = ppoll(wait.data(), wait.size(), until ? &rest : nullptr, nullptr);
  if (ready == 0) return Wait::Timeout;
  if (ready < 0 || wait[1].revents != 0) return Wait::Again;
  if (wait[2].revents != 0) return Wait::Signal;
  if ((wait[0].revents & POLLIN) != 0) return Wait::Input;
  if ((wait[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return Wait::Gone;
  return Wait::Again;
}

// As many bytes as have come, in one read: a flood of keys costs a read per buffer, not per key.
// False when the terminal has gone.
bool Terminal::readInput() {
  std::array<char, 512> bytes;
  const ssize_t got = ::read(STDIN_FILENO, bytes.data(), bytes.size());
  if (got > 0) {
    keys_.feed({bytes.data(), static_cast<std::size_t>(got)});
    return true;
  }
  return got < 0 && (errno == EINTR || errno == EAGAIN);
}

// A resize (Resize, when the size changed) or a suspend and resume (Resize: paint it all again);
// Tick when there is nothing to do.
KeyEvent Terminal::takeSignal() {
  signalfd_siginfo info{};
  if (::read(signals_, &info, sizeof info) != static_cast<ssize_t>(sizeof info))
    return {KeyEvent::Tick};
  if (static_cast<int>(info.ssi_signo) == SIGTSTP) {
    suspend();
    takeNewSize();
    return {KeyEvent::Resize};
  }
  return takeNewSize() ? KeyEvent{KeyEvent::Resize} : KeyEvent{KeyEvent::Tick};
}

// Tells ncurses the window's new size; false when it did not change. Not with resizeterm, which
// would queue a KEY_RESIZE that the next read then takes only after repainting the old screen at
// the new size: the redraw would go out twice.
bool Terminal::takeNewSize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0)
    return false;
  // After a suspend, whatever the terminal shows is the shell's: the redraw paints all of it.
  clearok(curscr, TRUE);
  if (!is_term_resized(size.ws_row, size.ws_col)) return false;
  resize_term(size.ws_row, size.ws_col);
  return true;
}

// Ctrl-Z: the terminal given back, and the game stopped as the shell expects, until `fg`. The
// stop is let through at its default action, then held back again.
void Terminal::suspend() {
  endwin();
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction ours {};
  sigaction(SIGTSTP, &stop, &ours);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  raise(SIGTSTP);
  sigprocmask(SIG_BLOCK, &tstp, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
}

void Terminal::show() {
  wnoutrefresh(stdscr);
  doupdate();
}
