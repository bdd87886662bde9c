// The built game in key play on a pseudo-terminal of 80 x 24, an xterm as far as the game knows,
// driven with the bytes the keys send, as a player's terminal window drives it.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

// xterm's rmcup: the normal screen again, as the game gives the terminal back.
inline constexpr std::string_view LEAVE_SCREEN = "\x1b[?1049l";

// The bytes an xterm sends for the arrow key of a w/a/s/d letter while the game has put it in
// keypad mode.
std::string arrowKey(char letter);

// Whether two terminals have the same settings.
bool sameSettings(const termios& a, const termios& b);

struct Launch {
  std::vector<std::string> args;
  // Where standard error goes: the terminal when empty, else this file.
  std::string errors_to{};
  // NO_COLOR's value, unset when empty.
  std::string no_color{};
  // Signals the game starts with ignored, as a shell leaves them for a command run with nohup or
  // in the background.
  std::vector<int> ignored{};
  // XDG_STATE_HOME, where the bests go; a folder of the tests' own when empty, never the
  // user's.
  std::string state_home{};
  // TERM.
  std::string term = "xterm-256color";
  // LANG, unset when empty.
  std::string lang{};
  // Started as a shell with job control starts a command: in a process group of its own in the
  // foreground, so that Ctrl-Z stops it. The stand-in for the shell prints STOPPED_MARK when the
  // game stops and lets it go on a moment later, as `fg` does.
  bool under_a_shell = false;
  // Another program's whole command line to run instead of the game's --keys with `args`, such
  // as the toolkit's play.
  std::vector<std::string> command{};
};

inline constexpr std::string_view STOPPED_MARK = "[the game stopped]";

// The game on a pseudo-terminal of its own, as the session leader a terminal window starts, in
// the folder of the built levels.
class KeyTerminal {
 public:
  explicit KeyTerminal(const Launch& launch);
  ~KeyTerminal();
  KeyTerminal(const KeyTerminal&) = delete;
  KeyTerminal& operator=(const KeyTerminal&) = delete;

  // Reads until everything read since the last call holds `text`; returns it.
  std::string readUntil(std::string_view text);
  // What the game writes in answer to the keys sent: waits for the first byte, then until it
  // has been quiet a while.
  std::string readAnswer();
  // Types bytes, reading the game's answers meanwhile so that neither side waits for the other.
  void send(std::string_view bytes);
  // Types `key` over and over without a pause, reading the game's answers meanwhile, until the
  // game closes the terminal or `limit` has passed; true when the game closed it.
  bool flood(char key, std::chrono::milliseconds limit);
  void resize(unsigned short lines, unsigned short columns);
  void sendSignal(int sig);
  // Reads to the end of output; returns the exit status, 128 + the signal for a signal.
  int finish();
  std::string rest() { return take(); }
  termios settings() const;
  const termios& before() const { return before_; }

 private:
  std::string fresh() const { return out_.substr(taken_); }
  std::string take();
  // False when nothing came within timeoutMs or the terminal closed.
  bool readSome(int timeoutMs);

  termios before_;
  pid_t pid_ = -1;
  int master_ = -1;
  std::string out_;
  std::size_t taken_ = 0;
  bool closed_ = false;
};
