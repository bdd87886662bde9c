// Self-play on the game screen, and what wakes the screens without a key.
#include "screens.hpp"

#include "exit_status.hpp"
#include "revealing.hpp"
#include "solver.hpp"

namespace {

// Random mazes self-play skips, at most, before giving up on finding one that can be won.
constexpr int DEMO_TRIES = 100;

}  // namespace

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
