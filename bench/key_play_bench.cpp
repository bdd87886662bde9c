// Key play's answer to one key: the step, the screen painted, and what changed sent out by ncurses
// (to /dev/null, as an xterm of 80 x 24). A step must cost the same at every side.
#include <benchmark/benchmark.h>
#include <curses.h>

#include <unistd.h>

#include <cstdio>

#include "bench_sizes.hpp"
#include "carving.hpp"
#include "screens.hpp"

namespace {

// ncurses with its output to /dev/null, or to `out`, for as long as a benchmark runs.
class NullScreen {
 public:
  explicit NullScreen(std::FILE* out = std::fopen("/dev/null", "w"))
      : out_(out),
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

// The bytes a step sends to the terminal (bytes_per_step), colours on as in an xterm: the cell
// left, the player's cell and the changed figures of the status line. Measured here, on this
// machine (15 cores, shared): 58 to 63 at every side, against 45 before the status line showed
// the steps and the position (the cells alone now take 38 to 40), and a floor of 27 for two
// changed cells.
void BM_KeyPlayStepBytes(benchmark::State& state) {
  std::FILE* out = std::tmpfile();
  NullScreen screen(out);
  start_color();
  use_default_colors();
  init_pair(1, COLOR_BLACK, COLOR_YELLOW);
  init_pair(2, 8, -1);
  Look look;
  look.player = COLOR_PAIR(1);
  look.trail = COLOR_PAIR(2);
  // As the terminal sets up key play: no cursor to put back after each step.
  leaveok(stdscr, TRUE);
  StepBack play = gameWithAnOpening(state.range(0));
  KeyPlayWorld world;
  world.clock_ticks = false;
  KeyPlayScreens screens(stdscr, look, std::move(world), LevelStart{"bench.lvl", false},
                         StartedGame{std::move(play.game), "", ""});
  screens.draw();
  show();
  // The first step takes the keys hint off the status line.
  screens.key(play.there);
  show();
  bool out_there = true;
  const off_t before = lseek(fileno(out), 0, SEEK_CUR);
  for (auto _ : state) {
    screens.key(out_there ? play.back : play.there);
    show();
    out_there = !out_there;
  }
  const off_t after = lseek(fileno(out), 0, SEEK_CUR);
  state.counters["bytes_per_step"] =
      static_cast<double>(after - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_KeyPlayStepBytes)->Apply(mazeSides)->Iterations(2000)->Unit(benchmark::kMicrosecond);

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
