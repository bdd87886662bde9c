#include "render.hpp"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "carving.hpp"
#include "direction.hpp"
#include "maze_drawing.hpp"
#include "solver.hpp"
#include "svg_reader.hpp"
#include "svg_writer.hpp"

namespace {

std::string render(const Maze& m, const RenderOptions& options) {
  std::string svg;
  renderLevel(m, options, [&svg](std::string_view piece) { svg += piece; });
  return svg;
}

Maze carved(std::int64_t side, std::int64_t seed) {
  return std::move(randomMaze(side, seed).maze);
}

// A level of random bytes: walls that are neither '-' nor '|' nor 0, a '|' in the wall above a
// cell, open border bytes, and every kind of cell code.
Maze oddLevel(std::int64_t side, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  const std::uint8_t walls[] = {'-', '|', 0, 'x', '-', '|'};
  const std::uint8_t codes[] = {SPACE, SPACE, SPACE, FLAG, BOMB, 0, 'Y', 'x', 7, 0xFF};
  Maze m = Maze::allocate(side, side);
  for (std::int64_t i = 0; i < side; ++i)
    for (std::int64_t j = 0; j < side; ++j) {
      m.hor[i][j] = walls[random() % std::size(walls)];
      m.ver[i][j] = walls[random() % std::size(walls)];
      m.cell[i][j] = codes[random() % std::size(codes)];
    }
  m.all_flags = 1;
  return m;
}

// One side of a cell: horizontal from (x, y) to (x + 1, y), or vertical to (x, y + 1).
struct Side {
  Point from;
  bool vertical;
  auto operator<=>(const Side&) const = default;
};

// The closed sides as the game's own drawing of the maze shows them.
std::set<Side> sidesInDrawing(const Maze& m) {
  const std::string drawing = m.String();
  std::set<Side> sides;
  for (std::int64_t line = 0; line <= 2 * m.rows; ++line) {
    const char* row = drawing.data() + static_cast<std::size_t>(line) * drawingLineSize(m);
    for (std::int64_t c = 0; c <= m.cols; ++c) {
      if (line % 2 == 0 && c < m.cols && row[4 * c + 1] == '-')
        sides.insert({{c, line / 2}, false});
      if (line % 2 == 1 && row[4 * c] == '|') sides.insert({{c, line / 2}, true});
    }
  }
  return sides;
}

// The sides along the picture's wall paths, each of which must be drawn once.
std::set<Side> sidesInPicture(const SvgPicture& picture) {
  std::set<Side> sides;
  const auto walls = picture.paths.find("walls");
  if (walls == picture.paths.end()) return sides;
  for (const std::string& d : walls->second)
    for (const std::vector<Point>& line : polylines(d))
      for (std::size_t k = 1; k < line.size(); ++k) {
        const Point a = std::min(line[k - 1], line[k]), b = std::max(line[k - 1], line[k]);
        EXPECT_TRUE(a.x == b.x || a.y == b.y) << "a slanted wall in " << d;
        for (Point at = a; at != b; a.x == b.x ? ++at.y : ++at.x)
          EXPECT_TRUE(sides.insert({at, a.x == b.x}).second) << "a side drawn twice in " << d;
      }
  return sides;
}

std::string title(const Maze& m) {
  const std::string flags = std::to_string(m.all_flags) + (m.all_flags == 1 ? " flag" : " flags");
  return std::to_string(m.rows) + " \u00d7 " + std::to_string(m.cols) + " cells, " + flags;
}

TEST(RenderTest, PicturesOfRandomLevelsAreXmlWithTheLevelsSizeInTheTitle) {
  for (const std::int64_t side : {1, 2, 7, 40, 129}) {
    for (const bool odd : {false, true}) {
      const Maze m = odd ? oddLevel(side, 40 + side) : carved(side, side);
      const Result<std::string> walk = solveLevel(m);
      for (const int cell : {MIN_CELL, DEFAULT_CELL, MAX_CELL}) {
        RenderOptions options{cell, cell != MIN_CELL, std::nullopt};
        if (walk && cell == DEFAULT_CELL) options.walk = walkOfLetters(*walk);
        const SvgPicture picture = readSvg(render(m, options));
        ASSERT_EQ(picture.error, "") << side << (odd ? " odd" : "") << ", cell " << cell;
        EXPECT_EQ(picture.root, "svg");
        EXPECT_EQ(picture.title, "trapwalk level: " + title(m));
        ASSERT_EQ(picture.texts.count("title"), 1u);
        EXPECT_EQ(picture.texts.at("title")[0].text, title(m));
      }
    }
  }
}

TEST(RenderTest, WallsReadBackAreTheClosedSidesOfTheGamesDrawing) {
  for (const std::int64_t side : {1, 2, 5, 31, 200}) {
    for (const bool odd : {false, true}) {
      const Maze m = odd ? oddLevel(side, 7 * side) : carved(side, -side);
      const SvgPicture picture = readSvg(render(m, {}));
      ASSERT_EQ(picture.error, "");
      EXPECT_EQ(sidesInPicture(picture), sidesInDrawing(m)) << side << (odd ? " odd" : "");
    }
  }
}

TEST(RenderTest, ContentsPutEachKindOfCodeInItsOwnGroupAtItsCells) {
  const std::map<std::uint8_t, std::string> kinds = {
      {FLAG, "flag"},    {BOMB, "bomb"}, {0, "uncarved"}, {'Y', "player"},
      {'x', "exploded"}, {7, "other"},   {0xFF, "other"}};
  for (const std::int64_t side : {3, 50}) {
    const Maze m = oddLevel(side, 99 + side);
    std::map<std::string, std::set<Point>> expected;
    for (std::int64_t i = 0; i < side; ++i)
      for (std::int64_t j = 0; j < side; ++j)
        if (const auto kind = kinds.find(m.cell[i][j]); kind != kinds.end())
          expected[kind->second].insert({j, i});

    const SvgPicture picture = readSvg(render(m, {DEFAULT_CELL, true, std::nullopt}));
    ASSERT_EQ(picture.error, "");
    for (const auto& [name, cells] : expected) {
      std::set<Point> drawn;
      for (const std::string& d : picture.paths.at(name))
        for (const std::vector<Point>& marks : polylines(d)) {
          EXPECT_EQ(std::count(marks.begin(), marks.end(), marks.front()), marks.size())
              << name << ": a mark is a move, or a move and a line of length 0";
          drawn.insert(marks.front());
        }
      EXPECT_EQ(drawn, cells) << name << ", side " << side;
    }
    // Nothing is drawn for SPACE, and without --contents, nothing for any cell.
    EXPECT_EQ(picture.paths.count("contents"), 0u);
    const SvgPicture plain = readSvg(render(m, {}));
    for (const auto& [name, cells] : expected) EXPECT_EQ(plain.paths.count(name), 0u) << name;
  }
}

// The walk drawn, as the steps it takes: each path element starts where the one before ended.
std::vector<Point> walkInPicture(const SvgPicture& picture) {
  std::vector<Point> points;
  for (const std::string& d : picture.paths.at("walk"))
    for (const std::vector<Point>& line : polylines(d)) {
      if (!points.empty()) {
        EXPECT_EQ(line.front(), points.back()) << "the walk jumps in " << d;
      }
      points.insert(points.end(), line.begin() + (points.empty() ? 0 : 1), line.end());
    }
  std::vector<Point> cells;
  if (!points.empty()) cells.push_back(points.front());
  for (std::size_t k = 1; k < points.size(); ++k) {
    Point at = points[k - 1];
    const Point to = points[k];
    EXPECT_TRUE(at.x == to.x || at.y == to.y) << "a slanted step";
    while (at != to) {
      at.x += (to.x > at.x) - (to.x < at.x);
      at.y += (to.y > at.y) - (to.y < at.y);
      cells.push_back(at);
    }
  }
  return cells;
}

// Seven-segment digits by their segments, bits 0 to 6 for a (top), b (top right), c (bottom right),
// d (bottom), e (bottom left), f (top left) and g (middle).
const std::map<unsigned, int> SEVEN_SEGMENTS = {
    {0b0111111, 0}, {0b0000110, 1}, {0b1011011, 2}, {0b1001111, 3}, {0b1100110, 4},
    {0b1101101, 5}, {0b1111101, 6}, {0b0000111, 7}, {0b1111111, 8}, {0b1101111, 9}};

// The digit read at each of the glyph boxes (3 x 6, by their top-left corners) from the numbers'
// path data, -1 for a box whose segments make no digit. Every straight stroke must be a segment
// of one of the boxes; slanted ones, like the one's top, are left out.
std::map<Point, int> digitsInPicture(const SvgPicture& picture, const std::set<Point>& boxes) {
  std::map<Point, unsigned> segments;
  auto mark = [&](std::initializer_list<std::pair<Point, int>> candidates) {
    for (const auto& [origin, segment] : candidates)
      if (boxes.contains(origin)) return void(segments[origin] |= 1u << segment);
    ADD_FAILURE() << "a stroke outside every digit, near (" << candidates.begin()->first.x << ", "
                  << candidates.begin()->first.y << ")";
  };
  for (const std::string& d : picture.paths.at("numbers"))
    for (const std::vector<Point>& line : polylines(d))
      for (std::size_t k = 1; k < line.size(); ++k) {
        const Point a = std::min(line[k - 1], line[k]), b = std::max(line[k - 1], line[k]);
        if (a.y == b.y)
          for (std::int64_t x = a.x; x < b.x; x += 3)
            mark({{{x, a.y}, 0}, {{x, a.y - 3}, 6}, {{x, a.y - 6}, 3}});
        else if (a.x == b.x)
          for (std::int64_t y = a.y; y < b.y; y += 3)
            mark({{{a.x, y}, 5}, {{a.x, y - 3}, 4}, {{a.x - 3, y}, 1}, {{a.x - 3, y - 3}, 2}});
      }
  std::map<Point, int> digits;
  for (const Point box : boxes) {
    const auto digit = SEVEN_SEGMENTS.find(segments[box]);
    digits[box] = digit == SEVEN_SEGMENTS.end() ? -1 : digit->second;
  }
  return digits;
}

char letterOf(Point from, Point to) {
  for (const Direction d : DIRECTIONS)
    if (from.x + colStep(d) == to.x && from.y + rowStep(d) == to.y) return stepLetter(d);
  return '?';
}

// The side crossed by a step between neighbouring cells, whose centres the walk joins.
Side sideBetween(Point a, Point b) {
  if (a.y == b.y) return {{std::max(a.x, b.x), a.y}, true};
  return {{a.x, std::max(a.y, b.y)}, false};
}

TEST(RenderTest, TheWalkIsSolvesGoingThroughOpenSidesToTheLastFlagWithFlagsNumbered) {
  for (const std::int64_t side : {3, 9, 30, 120}) {
    const Maze m = carved(side, 1000 + side);
    const Result<std::string> walk = solveLevel(m);
    ASSERT_TRUE(walk) << walk.why();
    const SvgPicture picture = readSvg(render(m, {DEFAULT_CELL, false, walkOfLetters(*walk)}));
    ASSERT_EQ(picture.error, "");
    const std::vector<Point> cells = walkInPicture(picture);
    ASSERT_FALSE(cells.empty());
    EXPECT_EQ(cells.front(), (Point{0, 0}));

    const std::set<Side> closed = sidesInDrawing(m);
    std::string letters;
    std::vector<Point> flagsInOrder;
    for (std::size_t k = 1; k < cells.size(); ++k) {
      letters += letterOf(cells[k - 1], cells[k]);
      EXPECT_FALSE(closed.contains(sideBetween(cells[k - 1], cells[k])))
          << "step " << k << " goes through a wall";
      const Point at = cells[k];
      if (m.cell[at.y][at.x] == FLAG &&
          std::find(flagsInOrder.begin(), flagsInOrder.end(), at) == flagsInOrder.end())
        flagsInOrder.push_back(at);
    }
    EXPECT_EQ(letters, *walk);
    EXPECT_EQ(static_cast<std::int64_t>(flagsInOrder.size()), m.all_flags);
    ASSERT_FALSE(flagsInOrder.empty());
    EXPECT_EQ(flagsInOrder.back(), cells.back()) << "the walk ends on the last flag it collects";

    // The number of the flag in cell (i, j): its last digit's box at (20j + 14, 20i + 11) in
    // twentieths of a cell, each digit before it 4 further left.
    std::map<Point, int> numbers;
    std::set<Point> boxes;
    for (std::size_t k = 0; k < flagsInOrder.size(); ++k) {
      const std::string number = std::to_string(k + 1);
      for (std::size_t place = 0; place < number.size(); ++place) {
        const auto left = static_cast<std::int64_t>(number.size() - 1 - place) * 4;
        const Point box{20 * flagsInOrder[k].x + 14 - left, 20 * flagsInOrder[k].y + 11};
        numbers[box] = number[place] - '0';
        boxes.insert(box);
      }
    }
    EXPECT_EQ(digitsInPicture(picture, boxes), numbers);
    if (side == 120) {
      EXPECT_GT(picture.paths.at("walk").size(), 1u) << "a long walk is cut";
    }
  }
}

// A walk comes in pieces, as the solver makes its letters: a run of steps cut between two pieces
// is drawn as one, and the walk stops, drawn up to there, at a letter that is no step or at a
// step that would leave the grid.
TEST(RenderTest, AWalkInPiecesIsDrawnAsInOneAndStopsWhereItCannotGoOn) {
  const Maze m = carved(3, 1);
  struct Case {
    std::string letters;
    std::vector<Point> cells;
  };
  const Case cases[] = {
      {"ddss", {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}}},
      {"sdda", {{0, 0}, {0, 1}, {1, 1}, {2, 1}, {1, 1}}},
      {"dddds", {{0, 0}, {1, 0}, {2, 0}}},
      {"dxs", {{0, 0}, {1, 0}}},
      {"wd", {{0, 0}}},
  };
  for (const Case& c : cases) {
    const std::string whole = render(m, {DEFAULT_CELL, false, walkOfLetters(c.letters)});
    const DrawnWalk byLetter{static_cast<std::int64_t>(c.letters.size()),
                             [&c](const StepPieces& take) {
                               for (const char& letter : c.letters) take({&letter, 1});
                             }};
    EXPECT_EQ(render(m, {DEFAULT_CELL, false, byLetter}), whole) << c.letters;
    const SvgPicture picture = readSvg(whole);
    ASSERT_EQ(picture.error, "");
    EXPECT_EQ(walkInPicture(picture), c.cells) << c.letters;
  }
}

TEST(RenderTest, AFewBytesPerCellWrittenAMegabyteAtATime) {
  const std::int64_t side = 512;
  const Maze m = carved(side, 5);
  const Result<std::string> walk = solveLevel(m);
  ASSERT_TRUE(walk);
  struct Case {
    RenderOptions options;
    double bytes_per_cell;
  };
  const Case cases[] = {
      {{DEFAULT_CELL, false, std::nullopt}, 3.5},
      {{DEFAULT_CELL, true, std::nullopt}, 4.5},
      {{DEFAULT_CELL, true, walkOfLetters(*walk)}, 12},
  };
  for (const Case& c : cases) {
    std::size_t bytes = 0, pieces = 0, largest = 0;
    renderLevel(m, c.options, [&](std::string_view piece) {
      bytes += piece.size(), ++pieces, largest = std::max(largest, piece.size());
    });
    EXPECT_LT(static_cast<double>(bytes) / (side * side), c.bytes_per_cell)
        << bytes << " bytes, contents " << c.options.contents << ", walk " << !!c.options.walk;
    EXPECT_GE(pieces, bytes >> 20);
    EXPECT_LT(largest, (1u << 20) + 4096);
  }
}

// A path is cut into elements of PATH_COMMANDS commands at most: exactly that many stay one
// element, one more starts a second at the pen's place, and the elements drawn one after the
// other are the path. An element of markers ends with a line of length 0, which adds no command.
TEST(RenderTest, LongPathsAreCutEveryPathCommandsCommands) {
  constexpr int MOST = CellPath::PATH_COMMANDS;
  struct Case {
    int lines;
    bool marks;
    std::size_t elements;
  };
  const Case cases[] = {
      {MOST - 1, false, 1},     {MOST, false, 1}, {MOST + 1, false, 2}, {2 * MOST, false, 2},
      {2 * MOST + 1, false, 3}, {MOST, true, 1},  {MOST + 1, true, 2},
  };
  for (const Case& c : cases) {
    std::string svg;
    std::vector<Point> drawn{{5, 7}};
    {
      SvgWriter out([&svg](std::string_view piece) { svg += piece; });
      CellPath path(out, c.marks);
      path.moveTo(5, 7);
      for (int k = 0; k < c.lines; ++k) {
        Point next = drawn.back();
        (k % 2 == 0 ? next.x : next.y) += 1;
        path.lineTo(next.x, next.y);
        drawn.push_back(next);
      }
      path.end();
      out.finish();
    }
    const std::string what = std::to_string(c.lines) + (c.marks ? " marks" : " lines");
    const SvgPicture picture = readSvg("<svg>" + svg + "</svg>");
    ASSERT_EQ(picture.error, "") << what;
    const std::vector<std::string>& elements = picture.paths.begin()->second;
    ASSERT_EQ(elements.size(), c.elements) << what;
    std::vector<Point> joined;
    for (const std::string& d : elements) {
      const std::vector<std::vector<Point>> lines = polylines(d);
      ASSERT_EQ(lines.size(), 1u) << what << ": " << d.substr(0, 40);
      std::vector<Point> points = lines[0];
      if (c.marks) {
        EXPECT_EQ(d.substr(d.size() - 2), "h0") << what;
        points.pop_back();
      }
      EXPECT_LE(points.size(), static_cast<std::size_t>(MOST) + 1) << what;
      if (!joined.empty()) {
        EXPECT_EQ(points.front(), joined.back()) << what;
        points.erase(points.begin());
      }
      joined.insert(joined.end(), points.begin(), points.end());
    }
    EXPECT_EQ(joined, drawn) << what;
  }
}

}  // namespace
