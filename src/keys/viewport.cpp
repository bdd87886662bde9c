#include "viewport.hpp"

#include <algorithm>

#include "maze.hpp"

namespace {

// How close to an edge, in cells, the player may come before the view jumps.
constexpr std::int64_t MARGIN_CELLS = 3;

// One axis: `origin` the first drawing position shown, `extent` how many are shown, `total` how
// many the drawing has, `at` the player's mark, `grain` the drawing positions per cell.
std::int64_t followAxis(std::int64_t origin, std::int64_t extent, std::int64_t total,
                        std::int64_t at, std::int64_t grain) {
  if (total <= extent) return 0;
  const std::int64_t last = total - extent;
  // A small window keeps at least a quarter of itself on each side of the player.
  const std::int64_t margin = std::min(MARGIN_CELLS * grain, extent / 4);
  auto roomy = [&](std::int64_t o) {
    return (at >= o + margin || o == 0) && (at < o + extent - margin || o == last);
  };
  origin = std::clamp<std::int64_t>(origin, 0, last);
  if (roomy(origin)) return origin;
  // Half a window, in whole cells so that wall lines stay wall lines and columns stay aligned.
  const std::int64_t half = std::max(grain, extent / 2 / grain * grain);
  const std::int64_t jumped =
      std::clamp<std::int64_t>(at < origin + margin ? origin - half : origin + half, 0, last);
  if (roomy(jumped)) return jumped;
  // Far away, as after a resize: the player in the middle, on a whole cell where that shows it.
  std::int64_t centred = (at - extent / 2) / grain * grain;
  if (at >= centred + extent) centred = at - extent / 2;
  return std::clamp<std::int64_t>(centred, 0, last);
}

}  // namespace

std::int64_t markLine(std::int64_t i) {
  return 2 * i + 1;
}
std::int64_t markColumn(std::int64_t j) {
  return 4 * j + 2;
}

Viewport followPlayer(Viewport view, const Maze& m) {
  view.top = followAxis(view.top, view.lines, 2 * m.rows + 1, markLine(m.position_i), 2);
  view.left = followAxis(view.left, view.columns, 4 * m.cols + 1, markColumn(m.position_j), 4);
  return view;
}
