// Key play's screens: the start question, the game menu, the game and its outcome. One state says
// which screen is up; each screen has a draw and a key handler.
#pragma once

#include <curses.h>

#include <functional>
#include <optional>
#include <string>

#include "board.hpp"
#include "game.hpp"
#include "games.hpp"
#include "result.hpp"
#include "terminal.hpp"

// What a run leaves for the normal screen once the terminal is restored.
struct Farewell {
  int status = 0;
  std::string out;  // standard output: the outcome line again, or "Bye!"
  std::string err;  // standard error: why a chosen level could not be played
};

// Starts the game of a menu choice: the catalogue's startGame, and whatever the caller does with
// a random maze's record.
using GameStarter = std::function<Result<StartedGame>(const GameStart& start)>;

class KeyPlayScreens {
 public:
  // From the start question, as the line dialogue starts.
  KeyPlayScreens(WINDOW* win, const Look& look, GameStarter start);
  // Straight into a game; its load line, if any, comes before the keys hint in its first status
  // message.
  KeyPlayScreens(WINDOW* win, const Look& look, StartedGame game);

  // Paints the whole screen that is up: at the start and after a resize.
  void draw();
  // Handles one key press on the screen that is up.
  void key(int code);

  bool done() const { return screen_ == Screen::Done; }
  const Farewell& farewell() const { return farewell_; }
  // The game in play, if one has started.
  const std::optional<Game>& game() const { return game_; }
  const Board& board() const { return board_; }

 private:
  enum class Screen { StartQuestion, Menu, Game, Outcome, Done };

  void drawText(std::string_view text);
  void drawGame();
  void drawOutcome();
  void startQuestionKey(int code);
  void menuKey(int code);
  void gameKey(int code);
  void beginGame(StartedGame started);
  void step(Direction d);
  void paintCountAndMessage();
  void leave(std::string out = {});

  WINDOW* win_;
  Look look_;
  GameStarter start_;
  Screen screen_;
  Board board_;
  std::optional<Game> game_;
  std::string note_;     // under a question: "Invalid answer"
  std::string message_;  // the game's last message
  std::string outcome_;  // the line that ended the game
  std::string status_;   // scratch for the status line, reused from step to step
  Farewell farewell_;
};
