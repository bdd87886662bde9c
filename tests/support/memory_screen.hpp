// ncurses on a screen it keeps in memory, for the tests of what key play paints and for its
// benchmark: an xterm of 24 x 80 whose output goes to /dev/null, read back cell by cell.
#pragma once

#include <curses.h>

#include <cstdio>

class MemoryScreen {
 public:
  // Its output goes to `out`, which it closes; a benchmark counts the bytes sent there.
  explicit MemoryScreen(std::FILE* out = std::fopen("/dev/null", "w"))
      : out_(out),
        in_(std::fopen("/dev/null", "r")),
        screen_(newterm("xterm-256color", out_, in_)) {
    if (screen_ != nullptr) resizeterm(24, 80);
  }
  ~MemoryScreen() {
    if (screen_ != nullptr) {
      endwin();
      delscreen(screen_);
    }
    std::fclose(out_);
    std::fclose(in_);
  }
  MemoryScreen(const MemoryScreen&) = delete;
  MemoryScreen& operator=(const MemoryScreen&) = delete;

  bool started() const { return screen_ != nullptr; }

 private:
  std::FILE* out_;
  std::FILE* in_;
  SCREEN* screen_;
};
