// A level file and a step script, played as the game loop plays them: after every step the player
// is on the grid, the drawing is whole, no flag is counted that was not stepped on, and a refused
// step changes nothing at all.
//
// Input: two bytes giving the length L of the level file (least significant first), the L bytes
// of the file, then one step per byte (the first 512 are played). Levels the reader refuses, and
// levels larger than 24 x 24, are skipped.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.hpp"
#include "game.hpp"
#include "level_file.hpp"
#include "maze.hpp"
#include "maze_drawing.hpp"

namespace {

// Mostly the four steps, and some texts that name none.
constexpr std::array<std::string_view, 16> STEPS = {"w", "a", "s", "d", "w", "a", "s",  "d",
                                                    "w", "a", "s", "d", "",  "x", "dd", "W"};

constexpr std::size_t MAX_SIDE = 24;  // the shipped levels fit
// Long scripts find nothing that short ones miss, and cost the fuzzer its pace.
constexpr std::size_t MAX_STEPS = 512;

using Plane = std::array<std::uint8_t, MAX_SIDE * MAX_SIDE>;

Plane planeOf(const std::vector<RowView>& rows) {
  Plane plane{};
  auto at = plane.begin();
  for (RowView row : rows) at = std::copy(row.begin(), row.end(), at);
  return plane;
}

struct State {
  Plane cell, hor, ver;
  std::int64_t i, j, flags, all_flags;
  Flag flag;
  bool operator==(const State&) const = default;
};

State stateOf(const Maze& m) {
  return {planeOf(m.cell), planeOf(m.hor), planeOf(m.ver), m.position_i,
          m.position_j,    m.flags,        m.all_flags,    m.flag};
}

// Where a step leads from the player's cell, if it is one of the four.
std::optional<std::pair<std::int64_t, std::int64_t>> aim(const Maze& m, std::string_view step) {
  std::int64_t i = m.position_i, j = m.position_j;
  if (step == "w") return std::pair{i - 1, j};
  if (step == "s") return std::pair{i + 1, j};
  if (step == "a") return std::pair{i, j - 1};
  if (step == "d") return std::pair{i, j + 1};
  return std::nullopt;
}

bool inside(const Maze& m, std::int64_t i, std::int64_t j) {
  return i >= 0 && i < m.rows && j >= 0 && j < m.cols;
}

void checkDrawing(const Maze& m, std::string& drawing) {
  drawing.resize(drawingSize(m));
  drawInto(m, drawing);
  const auto width = static_cast<std::size_t>(4 * m.cols + 2);
  check(drawing.size() == static_cast<std::size_t>(2 * m.rows + 1) * width, "drawing size");
  for (std::int64_t i = 0; i < m.rows; ++i)
    for (std::int64_t j = 0; j < m.cols; ++j) {
      const char mark = drawing[static_cast<std::size_t>(2 * i + 1) * width + 4 * j + 2];
      check((mark == 'Y') == (m.cell[i][j] == PLAYER), "the drawing marks the player's cells");
    }
}

bool isRefusal(const MoveResult& r) {
  return r.outcome == Outcome::Refused;
}

bool refusalText(std::string_view err) {
  return err == CANT_MOVE_UP || err == CANT_MOVE_DOWN || err == CANT_MOVE_LEFT ||
         err == CANT_MOVE_RIGHT;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t length = std::min<std::size_t>(data[0] | data[1] << 8, size - 2);
  Result<Level> load = readLevelBytes({data + 2, length}, "fuzz.lvl");
  if (!load || load->maze.rows > static_cast<std::int64_t>(MAX_SIDE)) return 0;
  Game game(std::move(load->maze));
  const Maze& m = game.maze();
  const Plane hor = planeOf(m.hor), ver = planeOf(m.ver);
  std::string drawing;
  checkDrawing(m, drawing);

  std::int64_t ontoFlags = 0;
  const std::span<const std::uint8_t> script(data + 2 + length, size - 2 - length);
  for (const std::uint8_t byte : script.first(std::min(script.size(), MAX_STEPS))) {
    const std::string_view step = STEPS[byte % STEPS.size()];
    const State before = stateOf(m);
    const auto to = aim(m, step);
    const bool ontoFlag =
        to && inside(m, to->first, to->second) && m.cell[to->first][to->second] == FLAG;
    const MoveResult r = game.move(step);
    check(isRefusal(r) == refusalText(r.headline),
          "a refusal and only a refusal has a refusal's text");
    if (isRefusal(r)) {
      check(r.message.empty(), "a refusal has no message");
      check(stateOf(m) == before, "a refused step changes nothing");
    } else {
      check(!to || (m.position_i == to->first && m.position_j == to->second),
            "a step goes one cell");
      check(to || (m.position_i == before.i && m.position_j == before.j), "other texts stay put");
      ontoFlags += ontoFlag;
    }
    check(inside(m, m.position_i, m.position_j), "the player stays on the grid");
    check(m.flags <= ontoFlags, "only flags stepped on are counted");
    check(planeOf(m.hor) == hor && planeOf(m.ver) == ver, "no step changes a wall");
    check((r.headline == BOOM) == (r.outcome == Outcome::Bomb), "a bomb and only a bomb is boom");
    check((r.headline == LAST_FLAG) == (r.outcome == Outcome::LastFlag), "the last flag's text");
    if (r.endsGame()) {
      check(game.over(), "a game that ended is over");
      break;
    }
    check(r.headline.empty() || isRefusal(r), "headlines are refusals, a bomb or the last flag");
    checkDrawing(m, drawing);
  }
  return 0;
}
