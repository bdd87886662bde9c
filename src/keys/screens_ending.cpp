// The screens of a game's end: its outcome, the maze revealed, and the next game.
#include "screens.hpp"

#include "bests.hpp"
#include "player_texts.hpp"
#include "random_source.hpp"
#include "revealing.hpp"
#include "solver.hpp"
#include "status_line.hpp"

namespace {

// How long self-play shows a random maze's outcome before the next maze.
constexpr auto DEMO_PAUSE = std::chrono::seconds(2);
constexpr std::string_view AGAIN_OR_LEAVE = "n plays again, any other key leaves";

std::string steps(std::int64_t n) {
  return std::to_string(n) + (n == 1 ? " step" : " steps");
}

}  // namespace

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

// The outcome with the steps and the time, and what the win did to the bests. A window too short
// for all of it shows the figures first: the outcome is printed again on the way out, they are not.
void KeyPlayScreens::drawOutcome() {
  std::string figures = steps(static_cast<std::int64_t>(walk_->steps().size())) + " in " +
                        minutesAndSeconds(secondsPlayed()) + ".";
  if (!told_.empty()) figures += " " + told_;
  figures +=
      revealable_ ? "  (q leaves, any other key shows the maze)" : "  (" + againOrLeave() + ")";
  std::string text = outcome_ + "\n" + figures;
  if (static_cast<int>(board_.statusLines(text).size()) > getmaxy(win_))
    text = figures + "\n" + outcome_;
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

std::string KeyPlayScreens::againOrLeave() const {
  return start_ ? std::string(AGAIN_OR_LEAVE) : "press a key to leave";
}
