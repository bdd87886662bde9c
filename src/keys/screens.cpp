#include "screens.hpp"

#include <cstdio>
#include <utility>

#include "texts.hpp"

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

// A refusal in plain words: "Sorry, can't move up."
std::string_view refusal(Direction d) {
  switch (d) {
    case Direction::up:
      return "Sorry, can't move up.";
    case Direction::down:
      return "Sorry, can't move down.";
    case Direction::right:
      return "Sorry, can't move right.";
    case Direction::left:
      return "Sorry, can't move left.";
  }
  return {};
}

std::string_view withoutLineEnd(std::string_view text) {
  while (text.ends_with('\n')) text.remove_suffix(1);
  return text;
}

constexpr std::string_view PRESS_A_KEY = "  (press a key)";

}  // namespace

KeyPlayScreens::KeyPlayScreens(WINDOW* win, const Look& look, GameChooser choose)
    : win_(win),
      look_(look),
      choose_(std::move(choose)),
      screen_(Screen::StartQuestion),
      board_(win, look.player) {}

KeyPlayScreens::KeyPlayScreens(WINDOW* win, const Look& look, Game game, std::string intro)
    : win_(win), look_(look), screen_(Screen::Game), board_(win, look.player) {
  game_.emplace(std::move(game));
  message_ = intro.empty() ? std::string(KEYS_HINT) : intro + "  " + std::string(KEYS_HINT);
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
  mvwaddnstr(win_, 0, 0, text.data(), static_cast<int>(text.size()));
  if (note_.empty()) return;
  waddch(win_, '\n');
  waddnstr(win_, note_.data(), static_cast<int>(note_.size()));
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
  if (code < '1' || code > '4') {
    note_ = withoutLineEnd(INVALID_ANSWER);
    return draw();
  }
  Result<Game> chosen = choose_(static_cast<char>(code));
  if (!chosen) {
    farewell_.status = 2;
    farewell_.err = chosen.why() + "\n";
    return leave();
  }
  startGame(std::move(*chosen));
}

void KeyPlayScreens::startGame(Game game) {
  game_.emplace(std::move(game));
  message_ = KEYS_HINT;
  screen_ = Screen::Game;
  draw();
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
    outcome_ = "The Game is over: " + std::string(result.err) + " " + result.msg;
    screen_ = Screen::Outcome;
    return draw();
  }
  switch (result.outcome) {
    case Outcome::Refused:
      message_ = refusal(d);
      break;
    case Outcome::Flag:
      message_ = result.msg;
      break;
    default:
      message_.clear();
  }
  board_.paintStep(m, from_i, from_j);
  paintCountAndMessage();
}

// "Current flags count: F/A" and the last message, on the bottom line.
void KeyPlayScreens::paintCountAndMessage() {
  const Maze& m = game_->maze();
  char count[48];
  const int size = std::snprintf(count, sizeof count, "%lld/%lld", static_cast<long long>(m.flags),
                                 static_cast<long long>(m.all_flags));
  status_.assign(COUNT_LINE);
  status_.append(count, static_cast<std::size_t>(size));
  if (!message_.empty()) status_.append("  ").append(message_);
  board_.paintStatus(status_);
}

// The maze as the game left it, and the outcome under it until a key is pressed.
void KeyPlayScreens::drawOutcome() {
  const std::string text = outcome_ + std::string(PRESS_A_KEY);
  const int width = std::max(1, getmaxx(win_));
  const int lines = static_cast<int>((text.size() + static_cast<std::size_t>(width)) /
                                     static_cast<std::size_t>(width));
  board_.paintAll(game_->maze(), lines);
  board_.paintStatus(text, look_.outcome);
}

void KeyPlayScreens::leave(std::string out) {
  farewell_.out = std::move(out);
  screen_ = Screen::Done;
}
