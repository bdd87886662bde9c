#include "maze.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>

#include "byte_transpose.hpp"
#include "huge_pages.hpp"

Maze Maze::allocate(std::int64_t rows, std::int64_t cols) {
  const auto size = static_cast<std::size_t>(rows * cols);
  Maze m;
  // Left uninitialised on purpose: both constructors overwrite every byte.
  m.cell_plane.reset(new std::uint8_t[size]);
  m.hor_plane.reset(new std::uint8_t[size]);
  m.ver_plane.reset(new std::uint8_t[size]);
  for (std::uint8_t* plane : {m.cell_plane.get(), m.hor_plane.get(), m.ver_plane.get()})
    preferHugePages(plane, size);
  const auto width = static_cast<std::size_t>(cols);
  m.cell.reserve(static_cast<std::size_t>(rows));
  m.hor.reserve(static_cast<std::size_t>(rows));
  m.ver.reserve(static_cast<std::size_t>(rows));
  for (std::int64_t i = 0; i < rows; ++i) {
    const auto offset = static_cast<std::size_t>(i) * width;
    m.cell.emplace_back(m.cell_plane.get() + offset, width);
    m.hor.emplace_back(m.hor_plane.get() + offset, width);
    m.ver.emplace_back(m.ver_plane.get() + offset, width);
  }
  m.rows = rows;
  m.cols = cols;
  return m;
}

Maze walledMaze(std::int64_t rows, std::int64_t cols) {
  Maze m = Maze::allocate(rows, cols);
  const auto size = static_cast<std::size_t>(rows * cols);
  std::memset(m.cell_plane.get(), 0, size);
  std::memset(m.hor_plane.get(), HOR_WALL, size);
  std::memset(m.ver_plane.get(), VER_WALL, size);
  return m;
}

Maze LoadMaze(std::int64_t rows, [[maybe_unused]] std::int64_t cols,
              std::span<const std::uint8_t> levelData, std::int64_t allFlags) {
  assert(rows == cols);
  assert(levelData.size() >= static_cast<std::size_t>(3 * rows * cols));
  auto copy = [&levelData](std::span<std::uint8_t> out) {
    std::memcpy(out.data(), levelData.data(), out.size());
    levelData = levelData.subspan(out.size());
    return out.size();
  };
  return *LoadMazeStreamed(rows, copy, allFlags).maze;
}

namespace {

// Columns of level data held and put in place at a time.
constexpr std::size_t WINDOW = 64;

// Reads up to `size` bytes of level data into window, which grows from 64 KiB by doublings as
// the data comes: what a short stream costs follows what it yields, not the size it claims.
std::size_t readGrowing(const LevelDataReader& read, std::vector<std::uint8_t>& window,
                        std::size_t size) {
  std::size_t got = 0;
  for (std::size_t room = std::min<std::size_t>(size, 64 * 1024);;
       room = std::min(size, 2 * room)) {
    window.resize(room);
    got += read({window.data() + got, room - got});
    if (got < room || room == size) return got;
  }
}

}  // namespace

StreamedMaze LoadMazeStreamed(std::int64_t n, const LevelDataReader& read, std::int64_t allFlags) {
  const auto side = static_cast<std::size_t>(n);
  // The maze is made only once the first window has come in full.
  std::vector<std::uint8_t> window;
  const std::size_t first = std::min(WINDOW, side) * side;
  std::size_t bytes = readGrowing(read, window, first);
  if (bytes < first) return {std::nullopt, bytes};
  Maze m = Maze::allocate(n, n);
  m.all_flags = allFlags;
  for (std::uint8_t* plane : {m.hor_plane.get(), m.cell_plane.get(), m.ver_plane.get()}) {
    for (std::size_t j0 = 0; j0 < side; j0 += WINDOW) {
      const std::size_t width = std::min(WINDOW, side - j0);
      const bool firstWindow = plane == m.hor_plane.get() && j0 == 0;
      if (!firstWindow) {
        const std::size_t got = read({window.data(), width * side});
        bytes += got;
        if (got < width * side) return {std::nullopt, bytes};
      }
      // Level data stores each plane column by column; the maze keeps it row by row.
      transposeBytes(window.data(), side, plane + j0, side, width, side);
    }
  }
  return {std::move(m), bytes};
}

int Maze::closedSides(std::int64_t i, std::int64_t j) const {
  return int{closedTop(i, j)} + int{closedBottom(i, j)} + int{closedLeft(i, j)} +
         int{closedRight(i, j)};
}

std::int64_t Maze::calcExits(std::int64_t i, std::int64_t j) const {
  std::int64_t ext = 10;
  if (closedTop(i, j)) ext = 8;
  if (closedBottom(i, j)) ext -= 4;
  if (closedLeft(i, j)) ext -= 1;
  if (closedRight(i, j)) ext -= 3;
  return ext;
}

std::size_t Maze::drawingSize() const {
  return lineCount() * lineSize();
}

namespace {

// A four-character piece as one word, so that a cell costs one store. Pieces differ from their
// open form by a per-byte difference, added when the wall is there: no branch depends on the
// walls, which in a random maze no predictor could guess.
constexpr std::uint32_t word(const char (&piece)[5]) {
  return std::bit_cast<std::uint32_t>(std::array{piece[0], piece[1], piece[2], piece[3]});
}
constexpr std::uint32_t TOP_OPEN = word("+   ");
constexpr std::uint32_t TOP_CLOSED = word("+---");
constexpr std::uint32_t SIDE_OPEN = word("    ");
constexpr std::uint32_t SIDE_CLOSED = word("|   ");
constexpr std::uint32_t MARK = word("  Y ") - word("    ");

char* put(char* at, std::uint32_t piece) {
  std::memcpy(at, &piece, 4);
  return at + 4;
}

char* put2(char* at, const char* piece) {
  std::memcpy(at, piece, 2);
  return at + 2;
}

// The top border is drawn closed whatever row 0 of hor holds.
char* closedWallLine(char* at, std::size_t cols) {
  for (std::size_t c = 0; c < cols; ++c) at = put(at, TOP_CLOSED);
  return put2(at, "+\n");
}

char* wallLine(char* at, RowView walls) {
  for (const std::uint8_t wall : walls)
    at = put(at, TOP_OPEN + std::uint32_t{wall == HOR_WALL} * (TOP_CLOSED - TOP_OPEN));
  return put2(at, "+\n");
}

// The left border is drawn closed whatever column 0 of ver holds.
char* cellLine(char* at, RowView sides, RowView codes) {
  for (std::size_t c = 0; c < sides.size(); ++c) {
    const bool closed = c == 0 || sides[c] == VER_WALL;
    at = put(at, SIDE_OPEN + std::uint32_t{closed} * (SIDE_CLOSED - SIDE_OPEN) +
                     std::uint32_t{codes[c] == PLAYER} * MARK);
  }
  return put2(at, "|\n");
}

}  // namespace

char* Maze::drawLine(std::size_t line, char* at) const {
  const std::size_t r = line / 2;
  if (line % 2 == 1) return cellLine(at, ver[r], cell[r]);
  if (r == 0 || r == hor.size()) return closedWallLine(at, hor[0].size());
  return wallLine(at, hor[r]);
}

void Maze::drawInto(std::span<char> out) const {
  assert(out.size() == drawingSize());
  char* at = out.data();
  for (std::size_t line = 0; line < 2 * hor.size() + 1; ++line) at = drawLine(line, at);
  assert(at == out.data() + out.size());
}

std::string Maze::String() const {
  // Each line is drawn into a scratch line and appended, so the text is written once, without
  // the zero fill that resizing it first would cost.
  const auto line = std::make_unique_for_overwrite<char[]>(lineSize());
  std::string out;
  out.reserve(drawingSize());
  preferHugePages(out.data(), drawingSize());
  for (std::size_t k = 0; k < 2 * hor.size() + 1; ++k)
    out.append(line.get(), static_cast<std::size_t>(drawLine(k, line.get()) - line.get()));
  return out;
}
