#include "screens.hpp"

#include <algorithm>
#include <utility>

#include "bests.hpp"
#include "exit_status.hpp"
#include "random_source.hpp"
#include "revealing.hpp"
#include "solver.hpp"
#include "status_line.hpp"
#include "texts.hpp"
#include "wrap.hpp"

namespace {

// Below this the board shows too little to play: one cell and the status line.
constexpr int MIN_COLUMNS = 16;
constexpr int MIN_LINES = 4;

// How long self-play shows a random maze's outcome before the next maze.
constexpr auto DEMO_PAUSE = std::chrono::seconds(2);
// Random mazes self-play skips, at most, before giving up on finding one that can be won.
constexpr int DEMO_TRIES = 100;

constexpr std::string_view LEFT = "You left the game.\n";
constexpr std::string_view AGAIN_OR_LEAVE = "n plays again, any other key leaves";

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

std::string steps(std::int64_t n) {
  return std::to_string(n) + (n == 1 ? " step" : " steps");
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
  if (tooSmall()) {
    const std::string text = "The window is " + std::to_string(getmaxx(win_)) + " x " +
                             std::to_string(getmaxy(win_)) + ": key play needs at least " +
                             std::to_string(MIN_COLUMNS) + " x " + std::to_string(MIN_LINES) +
                             " (columns x lines).";
    return drawText(text);
  }
  drawScreen();
  if (help_) drawHelp();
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

// The keys in a box over whatever is up, broken between words in a narrow window.
void KeyPlayScreens::drawHelp() {
  const int width = std::min(getmaxx(win_) - 2, 44);
  const std::vector<std::string_view> lines =
      wrapWords(HELP, static_cast<std::size_t>(std::max(1, width)));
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

void KeyPlayScreens::endGame(const MoveResult& result) {
  ended_ = world_.now();
  outcome_.assign(GAME_OVER).append(result.headline).append(" ").append(result.message);
  if (result.outcome == Outcome::LastFlag) keepBest();
  revealable_ = mayReveal();
  screen_ = Screen::Outcome;
  if (demo_next_)
    demo_next_ = randomMaze() ? std::optional(world_.now() + DEMO_PAUSE) : std::nullopt;
  draw();
}

void KeyPlayScreens::keepBest() {
  if (!world_.bests || !best_key_ || helped_) return;
  told_ = world_.bests(
      *best_key_, bestsLabel(*start_), static_cast<std::int64_t>(walk_->steps().size()),
      std::chrono::duration_cast<std::chrono::milliseconds>(*ended_ - *first_step_).count());
}

// Random mazes and the demo level; a level file named at start only when asked. Never a level
// that holds the real flag, whatever was asked. A random maze is not looked at: its flags could
// give the real flag only by breaking MD5, and the look costs a digest per flag, half a second
// at the largest side.
bool KeyPlayScreens::mayReveal() const {
  if (randomMaze()) return true;
  if (const auto* level = start_ ? std::get_if<LevelStart>(&*start_) : nullptr) {
    const bool demo_level = level->shipped && level->file == "level1.lvl";
    if (!demo_level && (level->shipped || !world_.reveal_named)) return false;
  }
  return !holdsTheRealFlag(mazeBeforeTheWalk(game_->maze(), *walk_));
}

// The outcome with the steps and the time, and what the win did to the bests.
void KeyPlayScreens::drawOutcome() {
  std::string text = outcome_ + "\n" + steps(static_cast<std::int64_t>(walk_->steps().size())) +
                     " in " + minutesAndSeconds(secondsPlayed()) + ".";
  if (!told_.empty()) text += " " + told_;
  text += revealable_ ? "  (q leaves, any other key shows the maze)" : "  (" + againOrLeave() + ")";
  board_.paintAll(game_->maze(), *walk_, static_cast<int>(board_.statusLines(text).size()));
  board_.paintStatus(text, look_.outcome);
}

void KeyPlayScreens::outcomeKey(int code) {
  if (revealable_) return reveal();
  if (code == 'n') return playAgain();
  leave(outcome_ + "\n");
}

// The whole maze: its bombs and flags, the walk taken, and a walk that would have won it.
void KeyPlayScreens::reveal() {
  const Maze before = mazeBeforeTheWalk(game_->maze(), *walk_);
  const Result<std::string> winning = solveLevel(before);
  const std::string dot = look_.utf8 ? "\u00b7" : ".";
  const std::string bullet = look_.utf8 ? "\u2022" : "o";
  revealed_ = "* bomb  F flag  " + dot + " your walk (" +
              steps(static_cast<std::int64_t>(walk_->steps().size())) + ")  ";
  if (winning) {
    walk_->markWinningWalk(*winning);
    revealed_ +=
        bullet + " a winning walk (" + steps(static_cast<std::int64_t>(winning->size())) + ")";
  } else {
    revealed_ += "no walk wins: " + winning.why();
  }
  screen_ = Screen::Revealed;
  draw();
}

void KeyPlayScreens::drawRevealed() {
  const std::string text = revealed_ + "\n" + againOrLeave();
  board_.paintAll(game_->maze(), *walk_, static_cast<int>(board_.statusLines(text).size()), true);
  board_.paintStatus(text);
}

void KeyPlayScreens::revealedKey(int code) {
  if (code == 'n') return playAgain();
  leave(outcome_ + "\n");
}

// The same game again; a random maze of the same side, a new one.
void KeyPlayScreens::playAgain() {
  if (!start_) return leave(outcome_ + "\n");
  GameStart again = *start_;
  if (auto* random = std::get_if<RandomStart>(&again)) random->seed = clockSeed();
  if (startChosen(again)) draw();
}

// The solver's walk, for self-play to take. A random maze that no walk wins gives way to the
// next seed's; a level that none wins cannot be played by itself. Never on a level that holds
// the real flag.
bool KeyPlayScreens::prepareDemo() {
  for (int tries = 0; tries < DEMO_TRIES; ++tries) {
    const Maze& m = game_->maze();
    if (!randomMaze() && holdsTheRealFlag(m)) {
      farewell_.status = EXIT_USAGE;
      farewell_.err = "trapwalk: the flag level never plays by itself\n";
      leave();
      return false;
    }
    Result<std::string> walk = solveLevel(m);
    if (walk) {
      demo_walk_ = std::move(*walk);
      demo_at_ = 0;
      helped_ = true;
      demo_next_ = world_.now() + std::chrono::milliseconds(1000 / world_.demo_speed);
      message_ = "Self-play: any key takes over, q leaves.";
      return true;
    }
    auto* random = randomMaze() ? std::get_if<RandomStart>(&*start_) : nullptr;
    if (random == nullptr) {
      farewell_.status = EXIT_FAILED;
      farewell_.err = "trapwalk: no walk wins this level: " + walk.why() + "\n";
      leave();
      return false;
    }
    RandomStart next{random->size, random->seed + 1};
    Result<StartedGame> started = world_.start(next);
    if (!started) break;
    game_.emplace(std::move(started->game));
    walk_.emplace(game_->maze().rows, game_->maze().cols);
    start_ = next;
    no_win_.reset();
  }
  farewell_.status = EXIT_FAILED;
  farewell_.err = "trapwalk: self-play found no maze that can be won\n";
  leave();
  return false;
}

std::optional<KeyPlayScreens::Clock::time_point> KeyPlayScreens::wakeAt() const {
  std::optional<Clock::time_point> wake = demo_next_;
  if (world_.clock_ticks && screen_ == Screen::Game && first_step_) {
    const Clock::time_point second = *first_step_ + std::chrono::seconds(secondsPlayed() + 1);
    if (!wake || second < *wake) wake = second;
  }
  return wake;
}

void KeyPlayScreens::tick() {
  const Clock::time_point now = world_.now();
  if (demo_next_ && now >= *demo_next_) {
    if (screen_ == Screen::Game) return demoStep();
    if ((screen_ == Screen::Outcome || screen_ == Screen::Revealed) && randomMaze()) {
      // The screen saver's next maze.
      auto random = std::get<RandomStart>(*start_);
      ++random.seed;
      if (startChosen(random)) draw();
      return;
    }
  }
  if (screen_ == Screen::Game && !tooSmall() && !help_) paintStatus();
}

void KeyPlayScreens::demoStep() {
  const Clock::time_point due = *demo_next_;
  if (demo_at_ >= demo_walk_.size()) {
    demo_next_.reset();
    return;
  }
  const char letter = demo_walk_[demo_at_++];
  demo_next_ = due + std::chrono::milliseconds(1000 / world_.demo_speed);
  if (const std::optional<Direction> d = directionOfStep(std::string_view(&letter, 1))) step(*d);
}

bool KeyPlayScreens::randomMaze() const {
  return start_ && std::holds_alternative<RandomStart>(*start_);
}

std::string KeyPlayScreens::againOrLeave() const {
  return start_ ? std::string(AGAIN_OR_LEAVE) : "press a key to leave";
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
