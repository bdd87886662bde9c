// How key play shows what matters: the characters the walls are drawn with, and the attributes
// (a colour, or bold, dim and reverse on a terminal without colour) of each thing on the board.
#pragma once

#include <curses.h>

enum class Walls {
  Ascii,  // the line dialogue's + - |
  Lines,  // line drawing, with the junction that the walls meeting at each corner make
};

struct Look {
  Walls walls = Walls::Ascii;
  bool utf8 = false;  // the marks may be UTF-8 characters
  // What shows nothing in particular: the blanks of the board and the status line. In colour, a
  // pair of the terminal's own colours rather than none: ncurses goes from a colour to none with
  // the colour reset and then every attribute, twice on a step; once a pair, it resets every
  // attribute only at the end of the update, and a step sends 6 bytes fewer.
  attr_t plain = A_NORMAL;
  attr_t player = A_REVERSE;
  attr_t trail = A_DIM;
  attr_t bomb = A_BOLD | A_REVERSE;  // the bomb that ended a game, and bombs revealed
  attr_t flag = A_BOLD;              // a flag collected, and flags revealed
  attr_t walk = A_BOLD;              // the winning walk on the revealed maze
  attr_t outcome = A_BOLD;
};
