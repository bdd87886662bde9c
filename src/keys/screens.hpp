// Key play's screens: the start question, the game menu, the game, its outcome and the maze
// revealed. One state says which screen is up; each screen has a draw and a key handler, and the
// help shows over any of them.
#pragma once

#include <curses.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "board.hpp"
#include "game.hpp"
#include "games.hpp"
#include "look.hpp"
#include "result.hpp"
#include "walk_taken.hpp"

// What a run leaves for the normal screen once the terminal is restored.
struct Farewell {
  int status = 0;
  std::string out;  // standard output: the outcome line again, "Bye!", or that the game was left
  std::string err;  // standard error: why a chosen level could not be played, a warning
};

// Starts the game of a menu choice: the catalogue's startGame, and whatever the caller does with
// a random maze's record.
using GameStarter = std::function<Result<StartedGame>(const GameStart& start)>;
// Keeps a win in the record of bests when it beats one: the key of the game (bests.hpp), what a
// person calls it, the steps and the time in milliseconds. Gives what to tell the player: the
// bests beaten, or why they could not be kept; empty for nothing to tell.
using BestsKeeper = std::function<std::string(const std::string& key, const std::string& label,
                                              std::int64_t steps, std::int64_t millis)>;

// Everything the screens take from outside.
struct KeyPlayWorld {
  GameStarter start;
  std::function<std::chrono::steady_clock::time_point()> now = std::chrono::steady_clock::now;
  BestsKeeper bests;          // none: no record is kept
  bool reveal_named = false;  // a level file named at start may be shown revealed (--reveal)
  bool clock_ticks = true;    // the time on the status line goes on between keys
  int demo_speed = 0;         // steps a second of self-play; 0: the player plays
};

class KeyPlayScreens {
 public:
  using Clock = std::chrono::steady_clock;

  // From the start question, as the line dialogue starts.
  KeyPlayScreens(WINDOW* win, const Look& look, KeyPlayWorld world);
  // Straight into `game`, which `start` made, or else made in memory (none: no game after it,
  // no bests, and its maze may be shown revealed); its load line, if any, comes before the keys
  // hint in its first status message.
  KeyPlayScreens(WINDOW* win, const Look& look, KeyPlayWorld world, std::optional<GameStart> start,
                 StartedGame game);

  // Paints the whole screen that is up: at the start and after a resize.
  void draw();
  // Handles one key press on the screen that is up.
  void key(int code);
  // When the screens want to be woken without a key (tick), if ever: the next second of the
  // clock, the next step of self-play.
  std::optional<Clock::time_point> wakeAt() const;
  // Does what was due by now.
  void tick();

  bool done() const { return screen_ == Screen::Done; }
  const Farewell& farewell() const { return farewell_; }
  // The game in play, if one has started.
  const std::optional<Game>& game() const { return game_; }
  const Board& board() const { return board_; }
  const WalkTaken& walk() const { return *walk_; }

 private:
  enum class Screen { StartQuestion, Menu, Game, Outcome, Revealed, Done };

  void drawScreen();
  void drawText(std::string_view text);
  void drawGame();
  void drawOutcome();
  void drawRevealed();
  void drawHelp();
  bool tooSmall() const;
  std::string tooSmallText() const;
  void startQuestionKey(int code);
  void menuKey(int code);
  void gameKey(int code);
  void outcomeKey(int code);
  void revealedKey(int code);
  bool startChosen(const GameStart& start);
  void beginGame(std::optional<GameStart> start, StartedGame started);
  bool randomMaze() const;
  std::string againOrLeave() const;
  void playAgain();
  void step(Direction d);
  void endGame(const MoveResult& result);
  void keepBest();
  bool mayReveal() const;
  void reveal();
  void demoStep();
  bool prepareDemo();
  std::int64_t secondsPlayed() const;
  void paintStatus();
  void leave(std::string out = {});

  WINDOW* win_;
  Look look_;
  KeyPlayWorld world_;
  Screen screen_;
  bool help_ = false;
  Board board_;
  std::optional<GameStart> start_;
  std::optional<Game> game_;
  std::optional<WalkTaken> walk_;
  std::optional<std::string> best_key_;
  std::optional<std::string> no_win_;  // why the game in play cannot be won
  std::optional<Clock::time_point> first_step_, ended_;
  bool helped_ = false;      // self-play made steps: no best
  bool revealable_ = false;  // the game is over, and its maze may be shown
  std::string demo_walk_;    // self-play's steps to come, from demo_at_
  std::size_t demo_at_ = 0;
  std::optional<Clock::time_point> demo_next_;
  std::string note_;      // under a question: "Invalid answer"
  std::string message_;   // the game's last message
  std::string outcome_;   // the line that ended the game
  std::string told_;      // under the outcome: the bests beaten, or why they were not kept
  std::string revealed_;  // the revealed maze's legend
  std::string status_;    // the status line, its room used again from step to step
  Farewell farewell_;
};
