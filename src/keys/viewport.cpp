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
  // The view starts on a cell, so that wall lines stay wall lines and columns stay aligned, or
  // else flush with the drawing's far end, which then shows that end and nothing beyond it. An
  // origin that was flush with the end of another window's size is put back on a cell.
  auto onCell = [&](std::int64_t o) {
    return std::min(std::max<std::int64_t>(o, 0) / grain * grain, last);
  };
  origin = std::clamp<std::int64_t>(origin, 0, last);
  if (origin != last) origin = onCell(origin);
  if (roomy(origin)) return origin;
  // Half a window, in whole cells.
  const std::int64_t half = std::max(grain, extent / 2 / grain * grain);
  const std::int64_t jumped = onCell(at < origin + margin ? origin - half : origin + half);
  if (roomy(jumped)) return jumped;
  // Far away, as after a resize: the player in the middle; or else the player's own cell first,
  // in a window too small for more; or else, in one too small for a whole cell, the mark alone.
  for (const std::int64_t start : {onCell(at - extent / 2), onCell(at)})
    if (at >= start && at < start + extent) return start;
  return std::clamp<std::int64_t>(at - extent / 2, 0, last);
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
