// Key play's answer to one key: the step, the screen painted, and what changed sent out by ncurses
// (to /dev/null, as an xterm of 80 x 24). A step must cost the same at every side.
#include <benchmark/benchmark.h>
#include <curses.h>

#include <cstdio>

#include "bench_sizes.hpp"
#include "carving.hpp"
#include "screens.hpp"

namespace {

// ncurses with its output to /dev/null, for as long as a benchmark runs.
class NullScreen {
 public:
  NullScreen()
      : out_(std::fopen("/dev/null", "w")),
        in_(std::fopen("/dev/null", "r")),
        screen_(newterm("xterm-256color", out_, in_)) {
    resizeterm(24, 80);
  }
  ~NullScreen() {
    endwin();
    delscreen(screen_);
    std::fclose(out_);
    std::fclose(in_);
  }
  NullScreen(const NullScreen&) = delete;
  NullScreen& operator=(const NullScreen&) = delete;

 private:
  std::FILE* out_;
  std::FILE* in_;
  SCREEN* screen_;
};

// A game on a random maze whose start cell opens to a plain cell, right or down, so that stepping
// there and back can go on for ever.
struct StepBack {
  Game game;
  int there;
  int back;
};

StepBack gameWithAnOpening(std::int64_t side) {
  Maze m = randomMaze(side, 20240601).maze;
  const bool right = !m.closedRight(0, 0);
  m.cell[right ? 0 : 1][right ? 1 : 0] = SPACE;
  return {Game(std::move(m)), right ? KEY_RIGHT : KEY_DOWN, right ? KEY_LEFT : KEY_UP};
}

// Key play on game as a level file named at start, its clock still: no tick between keys.
KeyPlayScreens screensOn(Game game) {
  KeyPlayWorld world;
  world.clock_ticks = false;
  return KeyPlayScreens(stdscr, Look{}, std::move(world), LevelStart{"bench.lvl", false},
                        StartedGame{std::move(game), "", ""});
}

void show() {
  wnoutrefresh(stdscr);
  doupdate();
}

void BM_KeyPlayStep(benchmark::State& state) {
  NullScreen screen;
  StepBack play = gameWithAnOpening(state.range(0));
  KeyPlayScreens screens = screensOn(std::move(play.game));
  screens.draw();
  show();
  bool out = true;
  for (auto _ : state) {
    screens.key(out ? play.there : play.back);
    show();
    out = !out;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KeyPlayStep)->Apply(mazeSides)->Unit(benchmark::kMicrosecond);

// What a step that moves the viewport, or a resize, costs at most: the whole window painted and
// sent.
void BM_KeyPlayWholeScreen(benchmark::State& state) {
  NullScreen screen;
  StepBack play = gameWithAnOpening(state.range(0));
  KeyPlayScreens screens = screensOn(std::move(play.game));
  for (auto _ : state) {
    screens.draw();
    clearok(curscr, TRUE);
    show();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KeyPlayWholeScreen)->Apply(mazeSides)->Unit(benchmark::kMicrosecond);

}  // namespace
