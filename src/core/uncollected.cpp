#include "uncollected.hpp"

#include <limits>

#include "grid_steps.hpp"

namespace {

// The cells the player enters from (0, 0) before collecting `flag_limit` flags, stepping on
// bombs too when `over_bombs`. The flood goes in rounds of flags collected: a cell first entered
// behind a flag waits for the next round, since a way round that flag may yet reach it sooner.
// The start cell's flag is lost, not collected.
std::vector<bool> entered(const Maze& m, bool over_bombs, std::int64_t flag_limit) {
  const auto cols = static_cast<std::size_t>(m.cols);
  std::vector<bool> seen(static_cast<std::size_t>(m.rows) * cols, false);
  std::vector<std::uint32_t> now{0}, later;
  seen[0] = true;
  for (std::int64_t collected = 0; collected < flag_limit; ++collected) {
    for (const std::uint32_t cell : later)
      if (!seen[cell]) seen[cell] = true, now.push_back(cell);
    later.clear();
    if (now.empty()) break;
    while (!now.empty()) {
      const std::size_t cell = now.back();
      now.pop_back();
      const bool on_flag = cell != 0 && codeAt(m, cell) == FLAG;
      for (const Direction step : TRY_ORDER) {
        const auto i = static_cast<std::int64_t>(cell / cols);
        const auto j = static_cast<std::int64_t>(cell % cols);
        if (!stepAllowed(m, i, j, step)) continue;
        const std::size_t next = stepFrom(cell, step, m.cols);
        if (seen[next] || (!over_bombs && codeAt(m, next) == BOMB)) continue;
        if (on_flag) {
          later.push_back(static_cast<std::uint32_t>(next));
        } else {
          seen[next] = true;
          now.push_back(static_cast<std::uint32_t>(next));
        }
      }
    }
  }
  return seen;
}

std::string cellName(std::int64_t i, std::int64_t j) {
  return "(" + std::to_string(i) + ", " + std::to_string(j) + ")";
}

}  // namespace

UncollectedFlags::UncollectedFlags(const Maze& m, const Reach& reach) : m_(m), reach_(reach) {
  std::int64_t flags = 0;
  bool unreached = false;
  for (std::int64_t i = 0; i < m.rows; ++i)
    for (std::int64_t j = 0; j < m.cols; ++j) {
      if (m.cell[i][j] != FLAG || (i == 0 && j == 0)) continue;
      ++flags;
      unreached = unreached || !reach.reached(i, j);
    }
  if (unreached) open_ = entered(m, true, std::numeric_limits<std::int64_t>::max());
  // A game ends on a flag only once it has all_flags of them; with fewer flags on the grid than
  // that, every flag it reaches is collected before.
  if (m.all_flags > 0 && m.all_flags < flags) in_time_ = entered(m, false, m.all_flags);
}

std::optional<Uncollected> UncollectedFlags::why(std::int64_t i, std::int64_t j) const {
  const auto cell = static_cast<std::size_t>(i * m_.cols + j);
  if (!reach_.reached(i, j))
    return open_[cell] ? Uncollected::behind_a_bomb : Uncollected::walled_off;
  if (!in_time_.empty() && !in_time_[cell]) return Uncollected::beyond_the_last_flag;
  return std::nullopt;
}

std::string uncollectedText(const Maze& m, std::int64_t i, std::int64_t j, Uncollected why) {
  const std::string flag = "the flag at " + cellName(i, j);
  switch (why) {
    case Uncollected::walled_off:
      return flag + " is walled off: no way leads to it from (0, 0)";
    case Uncollected::behind_a_bomb:
      return flag + " cannot be reached from (0, 0) without stepping on a bomb";
    case Uncollected::beyond_the_last_flag:
      break;
  }
  const std::string count =
      m.all_flags == 1 ? "1 flag is" : std::to_string(m.all_flags) + " flags are";
  return flag + " lies beyond the last flag: the game ends once " + count +
         " collected, and every way to it from (0, 0) without a bomb collects that many first";
}
