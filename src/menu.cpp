#include "menu.hpp"

#include <cstdlib>

#include "main.hpp"

std::string read_option(Console& io) {
  return io.readTrimmed();
}

void screen_enter(Console& io) {
  for (;;) {
    io.write(START_BANNER);
    const std::string answer = read_option(io);
    if (answer == "N") {
      io.write("Bye!\n\n");
      std::exit(0);
    }
    if (answer == "y") {
      screen_game_choose(io);
      return;
    }
    io.write(INVALID_ANSWER);
  }
}

void screen_game_choose(Console& io) {
  for (;;) {
    io.write(GAME_MENU);
    const std::string choice = read_option(io);
    if (choice == "1") return play_random_game(io, 3);
    if (choice == "2") return play_random_game(io, 5);
    if (choice == "3" || choice == "4") {
      load(io, choice == "3" ? "level1.lvl" : "level2.lvl");
      start(io);
      return;
    }
    io.write(INVALID_ANSWER);
  }
}
