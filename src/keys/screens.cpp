#include "screens.hpp"

#include <algorithm>
#include <utility>

#include "count_line.hpp"
#include "exit_status.hpp"
#include "player_texts.hpp"
#include "wrap.hpp"

namespace {

// Arrow keys and the line dialogue's letters.
std::optional<Direction> directionOfKey(int code) {
  switch (code) {
    case KEY_UP:
    case 'w':
      return Direction::up;
    case KEY_DOWN:
    case 's':
      return Direction::down;
    case KEY_RIGHT:
    case 'd':
      return Direction::right;
    case KEY_LEFT:
    case 'a':
      return Direction::left;
    default:
      return std::nullopt;
  }
}

std::string_view withoutLineEnd(std::string_view text) {
  while (text.ends_with('\n')) text.remove_suffix(1);
  return text;
}

}  // namespace

KeyPlayScreens::KeyPlayScreens(WINDOW* win, const Look& look, GameStarter start)
    : win_(win),
      look_(look),
      start_(std::move(start)),
      screen_(Screen::StartQuestion),
      board_(win, look.player) {}

KeyPlayScreens::KeyPlayScreens(WINDOW* win, const Look& look, StartedGame game)
    : win_(win), look_(look), screen_(Screen::Game), board_(win, look.player) {
  beginGame(std::move(game));
}

void KeyPlayScreens::draw() {
  werase(win_);
  switch (screen_) {
    case Screen::StartQuestion:
      return drawText(START_BANNER);
    case Screen::Menu:
      return drawText(GAME_MENU);
    case Screen::Game:
      return drawGame();
    case Screen::Outcome:
      return drawOutcome();
    case Screen::Done:
      return;
  }
}

void KeyPlayScreens::key(int code) {
  switch (screen_) {
    case Screen::StartQuestion:
      return startQuestionKey(code);
    case Screen::Menu:
      return menuKey(code);
    case Screen::Game:
      return gameKey(code);
    case Screen::Outcome:
      return leave(outcome_ + "\n");
    case Screen::Done:
      return;
  }
}

// The line dialogue's screen text, its prompt waiting for one key, and the note under it.
void KeyPlayScreens::drawText(std::string_view text) {
  const auto width = static_cast<std::size_t>(std::max(1, getmaxx(win_)));
  int y = 0;
  for (const std::string_view line : wrapWords(text, width))
    mvwaddnstr(win_, y++, 0, line.data(), static_cast<int>(line.size()));
  if (!note_.empty()) mvwaddnstr(win_, y, 0, note_.data(), static_cast<int>(note_.size()));
}

void KeyPlayScreens::startQuestionKey(int code) {
  if (code == 'y') {
    screen_ = Screen::Menu;
    note_.clear();
    return draw();
  }
  if (code == 'N') return leave(std::string(withoutLineEnd(BYE)) + "\n");
  if (code == 'q') return leave();
  note_ = withoutLineEnd(INVALID_ANSWER);
  draw();
}

void KeyPlayScreens::menuKey(int code) {
  if (code == 'q') return leave();
  const std::optional<GameStart> chosen =
      code > 0 && code < 256 ? menuGame(std::string(1, static_cast<char>(code))) : std::nullopt;
  if (!chosen) {
    note_ = withoutLineEnd(INVALID_ANSWER);
    return draw();
  }
  Result<StartedGame> started = start_(*chosen);
  if (!started) {
    farewell_.status = EXIT_FAILED;
    farewell_.err = started.why() + "\n";
    return leave();
  }
  beginGame(std::move(*started));
  draw();
}

// The game's first message: the level's load line, which the line dialogue prints before the
// game, then how to play.
void KeyPlayScreens::beginGame(StartedGame started) {
  game_.emplace(std::move(started.game));
  message_ = started.load_line.empty() ? std::string(KEYS_HINT)
                                       : started.load_line + "  " + std::string(KEYS_HINT);
  screen_ = Screen::Game;
}

void KeyPlayScreens::drawGame() {
  board_.paintAll(game_->maze());
  paintCountAndMessage();
}

void KeyPlayScreens::gameKey(int code) {
  if (code == 'q') return leave();
  if (const std::optional<Direction> d = directionOfKey(code)) step(*d);
}

void KeyPlayScreens::step(Direction d) {
  const Maze& m = game_->maze();
  const std::int64_t from_i = m.position_i, from_j = m.position_j;
  const MoveResult result = game_->move(d);
  if (result.endsGame()) {
    outcome_.assign(GAME_OVER).append(result.headline).append(" ").append(result.message);
    screen_ = Screen::Outcome;
    return draw();
  }
  if (result.outcome == Outcome::Refused)
    message_.assign(SORRY).append(result.headline).append(".");
  else
    message_ = result.message;
  board_.paintStep(m, from_i, from_j);
  paintCountAndMessage();
}

// "Current flags count: F/A" and the last message, on the bottom line.
void KeyPlayScreens::paintCountAndMessage() {
  CountLineBuffer count;
  status_.assign(withoutLineEnd(countLine(game_->maze(), count)));
  if (!message_.empty()) status_.append("  ").append(message_);
  board_.paintStatus(status_);
}

// The maze as the game left it, and the outcome under it until a key is pressed.
void KeyPlayScreens::drawOutcome() {
  const std::string text = outcome_ + std::string(PRESS_A_KEY);
  board_.paintAll(game_->maze(), static_cast<int>(board_.statusLines(text).size()));
  board_.paintStatus(text, look_.outcome);
}

void KeyPlayScreens::leave(std::string out) {
  farewell_.out = std::move(out);
  screen_ = Screen::Done;
}
