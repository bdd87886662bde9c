// Key play's answer to one key: the step, the screen painted, and what changed sent out by ncurses
// (to /dev/null, as an xterm of 80 x 24). A step must cost the same at every side.
#include <benchmark/benchmark.h>
#include <curses.h>

#include <unistd.h>

#include <cstdio>

#include "bench_sizes.hpp"
#include "carving.hpp"
#include "memory_screen.hpp"
#include "screens.hpp"
#include "terminal.hpp"

namespace {

// ncurses in key play's modes, its output to /dev/null or to `out`, for as long as a benchmark
// runs.
class NullScreen : public MemoryScreen {
 public:
  explicit NullScreen(std::FILE* out = std::fopen("/dev/null", "w")) : MemoryScreen(out) {
    setKeyPlayModes();
  }
};

// A game on a random maze whose start cell opens to a plain cell on its right, so that stepping
// there and back can go on for ever.
struct StepBack {
  Game game;
  int there;
  int back;
};

StepBack gameWithAnOpening(std::int64_t side) {
  Maze m = randomMaze(side, 20240601).maze;
  // To the right at every side, so that every side's step changes the same cells: a step along
  // a line costs ncurses less than one across two lines.
  m.ver[0][1] = ' ';
  m.cell[0][1] = SPACE;
  return {Game(std::move(m)), KEY_RIGHT, KEY_LEFT};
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
// left, the player's cell and the changed figures of the status line.
//
// Measured 2027-01-02 on this machine (15 cores, shared with other builds; medians of 3):
//   a step, BM_KeyPlayStep: 9.4 us at side 5, 9.6 us at 64, 512 and 4096 (before: 7.4 us at 5
//     and 14.0 us at 4096, painting a whole line of the maze to read one character);
//   bytes of a step along a line: 63 at every side (69 while the blanks and the status line had
//     no colour pair); in a pseudo-terminal (bench/key_play_syscalls.sh): 61. Before the status
//     line showed the steps and the position: 45 for the cells alone, 41 on average with the
//     status line's messages. The cells take about 40; the steps and the position that every
//     step changes take the rest (two cursor moves, a colour and the digits), over the goal of
//     41, which the cells and two moves alone come near.
//   system calls of a key (bench/key_play_syscalls.sh, strace -f in tmux, the game under a
//     shell): 3 (ppoll, read, write) for letters and arrow keys alike; before, 6 for a letter
//     and 10 for an arrow key.
void BM_KeyPlayStepBytes(benchmark::State& state) {
  std::FILE* out = std::tmpfile();
  NullScreen screen(out);
  start_color();
  use_default_colors();
  init_pair(1, COLOR_BLACK, COLOR_YELLOW);
  init_pair(2, 8, -1);
  init_pair(3, -1, -1);
  Look look;
  look.plain = COLOR_PAIR(3);
  look.player = COLOR_PAIR(1);
  look.trail = COLOR_PAIR(2);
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
