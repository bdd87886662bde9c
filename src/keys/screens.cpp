#include "screens.hpp"

#include <algorithm>
#include <utility>

#include "bests.hpp"
#include "exit_status.hpp"
#include "player_texts.hpp"
#include "revealing.hpp"
#include "status_line.hpp"
#include "wrap.hpp"

namespace {

// Below this the board shows too little to play: one cell and the status line.
constexpr int MIN_COLUMNS = 16;
constexpr int MIN_LINES = 4;

constexpr std::string_view LEFT = "You left the game.\n";

constexpr std::string_view HELP =
    "Keys\n"
    "\n"
    "arrow keys, w a s d or h j k l: step\n"
    "?: this help\n"
    "q: leave\n"
    "Ctrl-Z: suspend\n"
    "After a game, n plays again; other keys show the maze, where it may be shown, or leave.\n"
    "\n"
    "Any key closes this help.";

// The keys in a window too small for all of the above.
constexpr std::string_view SHORT_HELP =
    "Keys\n"
    "arrows, wasd, hjkl: step\n"
    "q: leave\n"
    "after a game, n plays again\n"
    "Any key closes this.";

// Arrow keys, the line dialogue's letters and vi's.
std::optional<Direction> directionOfKey(int code) {
  switch (code) {
    case KEY_UP:
    case 'w':
    case 'k':
      return Direction::up;
    case KEY_DOWN:
    case 's':
    case 'j':
      return Direction::down;
    case KEY_RIGHT:
    case 'd':
    case 'l':
      return Direction::right;
    case KEY_LEFT:
    case 'a':
    case 'h':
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

KeyPlayScreens::KeyPlayScreens(WINDOW* win, const Look& look, KeyPlayWorld world)
    : win_(win),
      look_(look),
      world_(std::move(world)),
      screen_(Screen::StartQuestion),
      board_(win, look) {}

KeyPlayScreens::KeyPlayScreens(WINDOW* win, const Look& look, KeyPlayWorld world,
                               std::optional<GameStart> start, StartedGame game)
    : KeyPlayScreens(win, look, std::move(world)) {
  beginGame(std::move(start), std::move(game));
}

void KeyPlayScreens::draw() {
  werase(win_);
  if (tooSmall()) return drawText(tooSmallText());
  drawScreen();
  if (help_) drawHelp();
}

// The longest of the ways to say how large the window must be that fits in it: the size needed
// is what must show.
std::string KeyPlayScreens::tooSmallText() const {
  const std::string needed = std::to_string(MIN_COLUMNS) + " x " + std::to_string(MIN_LINES);
  const std::string sizes[] = {
      "The window is " + std::to_string(getmaxx(win_)) + " x " + std::to_string(getmaxy(win_)) +
          ": key play needs at least " + needed + " (columns x lines).",
      "Key play needs " + needed + ".",
      needed,
  };
  const auto width = static_cast<std::size_t>(std::max(1, getmaxx(win_)));
  for (const std::string& text : sizes)
    if (static_cast<int>(wrapWords(text, width).size()) <= getmaxy(win_)) return text;
  return std::to_string(MIN_COLUMNS) + "x" + std::to_string(MIN_LINES);
}

void KeyPlayScreens::drawScreen() {
  switch (screen_) {
    case Screen::StartQuestion:
      return drawText(START_BANNER);
    case Screen::Menu:
      return drawText(GAME_MENU);
    case Screen::Game:
      return drawGame();
    case Screen::Outcome:
      return drawOutcome();
    case Screen::Revealed:
      return drawRevealed();
    case Screen::Done:
      return;
  }
}

bool KeyPlayScreens::tooSmall() const {
  return getmaxx(win_) < MIN_COLUMNS || getmaxy(win_) < MIN_LINES;
}

void KeyPlayScreens::key(int code) {
  if (screen_ == Screen::Done) return;
  if (help_) {
    help_ = false;
    return draw();
  }
  if (code == 'q') {
    const bool over = screen_ == Screen::Outcome || screen_ == Screen::Revealed;
    return leave(over ? outcome_ + "\n" : std::string(LEFT));
  }
  if (tooSmall()) return;
  // Self-play stops at any key, which gives the board to the player where it stands.
  if (demo_next_) {
    demo_next_.reset();
    if (screen_ == Screen::Game) {
      message_ = "Your turn.";
      paintStatus();
    }
    return;
  }
  if (code == '?') {
    help_ = true;
    return draw();
  }
  switch (screen_) {
    case Screen::StartQuestion:
      return startQuestionKey(code);
    case Screen::Menu:
      return menuKey(code);
    case Screen::Game:
      return gameKey(code);
    case Screen::Outcome:
      return outcomeKey(code);
    case Screen::Revealed:
      return revealedKey(code);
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

// The keys in a box over whatever is up, broken between words in a narrow window, and fewer
// words in a window too small for them all.
void KeyPlayScreens::drawHelp() {
  const int width = std::min(getmaxx(win_) - 2, 44);
  const auto wrap_width = static_cast<std::size_t>(std::max(1, width));
  std::vector<std::string_view> lines = wrapWords(HELP, wrap_width);
  if (static_cast<int>(lines.size()) + 2 > getmaxy(win_)) lines = wrapWords(SHORT_HELP, wrap_width);
  const int columns = std::min(getmaxx(win_), width + 2);
  const int rows = std::min(getmaxy(win_), static_cast<int>(lines.size()) + 2);
  const int top = (getmaxy(win_) - rows) / 2, left = (getmaxx(win_) - columns) / 2;
  wattrset(win_, A_REVERSE);
  for (int y = 0; y < rows; ++y) {
    std::string row(static_cast<std::size_t>(columns), ' ');
    const auto k = static_cast<std::size_t>(y - 1);
    if (y > 0 && k < lines.size()) row.replace(1, lines[k].size(), lines[k]);
    mvwaddnstr(win_, top + y, left, row.data(), columns);
  }
  wattrset(win_, A_NORMAL);
}

void KeyPlayScreens::startQuestionKey(int code) {
  if (code == 'y') {
    screen_ = Screen::Menu;
    note_.clear();
    return draw();
  }
  if (code == 'N') return leave(std::string(withoutLineEnd(BYE)) + "\n");
  note_ = withoutLineEnd(INVALID_ANSWER);
  draw();
}

void KeyPlayScreens::menuKey(int code) {
  const std::optional<GameStart> chosen =
      code > 0 && code < 256 ? menuGame(std::string(1, static_cast<char>(code))) : std::nullopt;
  if (!chosen) {
    note_ = withoutLineEnd(INVALID_ANSWER);
    return draw();
  }
  if (startChosen(*chosen)) draw();
}

bool KeyPlayScreens::startChosen(const GameStart& start) {
  Result<StartedGame> started = world_.start(start);
  if (!started) {
    farewell_.status = EXIT_FAILED;
    farewell_.err = started.why() + "\n";
    leave();
    return false;
  }
  beginGame(start, std::move(*started));
  return screen_ == Screen::Game;
}

// The game's first message: the level's load line, which the line dialogue prints before the
// game, then how to play.
void KeyPlayScreens::beginGame(std::optional<GameStart> start, StartedGame started) {
  game_.emplace(std::move(started.game));
  const Maze& m = game_->maze();
  walk_.emplace(m.rows, m.cols);
  start_ = std::move(start);
  first_step_.reset();
  ended_.reset();
  helped_ = false;
  told_.clear();
  no_win_ = whyItCannotBeWon(m);
  best_key_ = world_.bests && start_ && !no_win_ ? bestsKey(*start_, m) : std::nullopt;
  const std::string hint(no_win_ ? "No game on this maze can be won." : KEYS_HINT);
  message_ = started.load_line.empty() ? hint : started.load_line + "  " + hint;
  screen_ = Screen::Game;
  if (world_.demo_speed > 0) prepareDemo();
}

void KeyPlayScreens::drawGame() {
  board_.paintAll(game_->maze(), *walk_);
  paintStatus();
}

void KeyPlayScreens::gameKey(int code) {
  if (const std::optional<Direction> d = directionOfKey(code)) step(*d);
}

void KeyPlayScreens::step(Direction d) {
  const Maze& m = game_->maze();
  const std::int64_t from_i = m.position_i, from_j = m.position_j;
  const MoveResult result = game_->move(d);
  walk_->step(d, result, m);
  if (!first_step_ && !walk_->steps().empty()) first_step_ = world_.now();
  if (result.endsGame()) return endGame(result);
  if (result.outcome == Outcome::Refused)
    message_.assign(SORRY).append(result.headline).append(".");
  else
    message_ = result.message;
  board_.paintStep(m, *walk_, from_i, from_j);
  paintStatus();
}

bool KeyPlayScreens::randomMaze() const {
  return start_ && std::holds_alternative<RandomStart>(*start_);
}

std::int64_t KeyPlayScreens::secondsPlayed() const {
  if (!first_step_) return 0;
  const Clock::time_point end = ended_ ? *ended_ : world_.now();
  return std::chrono::duration_cast<std::chrono::seconds>(end - *first_step_).count();
}

// The figures and the last message on the status line.
void KeyPlayScreens::paintStatus() {
  const Maze& m = game_->maze();
  const StatusFigures figures{
      m.flags,         m.all_flags,         static_cast<std::int64_t>(walk_->steps().size()),
      secondsPlayed(), m.position_i + 1,    m.position_j + 1,
      m.rows,          !no_win_.has_value()};
  statusLine(figures, message_, static_cast<std::size_t>(board_.statusWidth()), status_);
  board_.paintStatusLine(status_);
}

void KeyPlayScreens::leave(std::string out) {
  farewell_.out = std::move(out);
  screen_ = Screen::Done;
}
