#include "text_form.hpp"

#include <cstdio>
#include <string_view>

#include "level_file.hpp"
#include "maze_drawing.hpp"

namespace {

// The widest line a level may have: four characters a cell and the last corner or border.
constexpr std::size_t MAX_WIDTH = 4 * MAX_LEVEL_SIDE + 1;

// Done for a sound line or part of one; else what is wrong with it, as "COLUMN: reason" (the
// column 1-based), which the parser puts behind the file's name and the line's number.
using Check = Result<Done>;

Failure problemAt(std::size_t column, const std::string& reason) {
  return {std::to_string(column) + ": " + reason};
}

// Quotes one character of the source for a message; control and non-ASCII bytes by their code.
std::string quoted(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 0x20 && byte < 0x7F) return std::string("'") + c + "'";
  char text[16];
  std::snprintf(text, sizeof text, "byte 0x%02x", byte);
  return text;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isBlankOrComment(std::string_view line) {
  if (!line.empty() && line[0] == '#') return true;
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

// Walls and corners stand at the cells' edges, in columns 1, 5, 9, ...: one found elsewhere is
// most often a line with a character too many or too few before it.
constexpr const char* OUT_OF_COLUMN_WALL =
    "the wall '|' is out of its column: walls stand at the cells' edges, every fourth column";
constexpr const char* OUT_OF_COLUMN_CORNER =
    "the corner '+' is out of its column: corners stand at the cells' edges, every fourth column";

// A mark of a flag or a bomb written beside the middle of its cell.
std::string outOfColumn(char mark) {
  return "the mark " + quoted(mark) +
         " is out of its column: it goes in the middle of a cell, as '" + std::string(" ") + mark +
         " '";
}

constexpr const char* CELL_MARKS =
    "a cell holds ' F ' (flag), ' B ' (bomb), three blanks (nothing) or '#hh' (a code in hex)";

// The three characters inside a cell, starting at `column`.
Check cellContent(std::string_view inside, std::size_t column, std::uint8_t& code) {
  if (inside == "   ") return code = SPACE, Done{};
  if (inside == " F ") return code = FLAG, Done{};
  if (inside == " B ") return code = BOMB, Done{};
  if (inside[0] == '#') {
    const int high = hexValue(inside[1]);
    const int low = hexValue(inside[2]);
    if (high < 0) return problemAt(column + 1, "expected a hexadecimal digit after '#'");
    if (low < 0) return problemAt(column + 2, "expected a second hexadecimal digit after '#'");
    code = static_cast<std::uint8_t>(high * 16 + low);
    return Done{};
  }
  const std::size_t k = inside.find_first_not_of(' ');
  const char mark = inside[k];
  if (mark == '|') return problemAt(column + k, OUT_OF_COLUMN_WALL);
  if (mark == '#')
    return problemAt(column + k,
                     "the code mark is out of its column: '#hh' fills the cell, from "
                     "its first column");
  if (mark != 'F' && mark != 'B')
    return problemAt(column + k, "unknown cell mark " + quoted(mark) + ": " + CELL_MARKS);
  if (k != 1) return problemAt(column + k, outOfColumn(mark));
  return problemAt(column + 2, "unexpected " + quoted(inside[2]) + " after the mark " +
                                   quoted(mark) + ": a cell holds one mark, in its middle");
}

Check widthOf(std::string_view line, std::size_t width) {
  const std::string wide = std::to_string(width) + " characters wide, as its top line";
  if (line.size() < width)
    return problemAt(line.size() + 1, "the line ends early: it is " + std::to_string(line.size()) +
                                          " characters long, and every line of the maze is " +
                                          wide);
  if (line.size() > width)
    return problemAt(width + 1,
                     "the line goes on past the right border: every line of the maze is " + wide);
  return Done{};
}

// Tabs take one column in the file and several in an editor, so the maze would not be the one
// the author sees.
Check tabIn(std::string_view line) {
  const std::size_t tab = line.find('\t');
  if (tab == std::string_view::npos) return Done{};
  return problemAt(tab + 1,
                   "a tab: the text form lines its columns up with blanks, one character a column");
}

// A wall line: the walls above row r, or with r == rows the bottom border, which has no bytes.
Check wallLine(std::string_view line, Maze& m, std::int64_t r) {
  const bool border = r == 0 || r == m.rows;
  for (std::int64_t j = 0; j <= m.cols; ++j) {
    const auto at = static_cast<std::size_t>(4 * j);
    if (at >= line.size()) break;
    if (line[at] != '+')
      return problemAt(at + 1, "expected '+', a corner, not " + quoted(line[at]));
    if (j == m.cols || at + 4 > line.size()) break;
    const std::string_view side = line.substr(at + 1, 3);
    const bool wall = side == "---";
    if (!wall && (border || side != "   ")) {
      const std::size_t bad = side.find_first_not_of(border || side[0] == '-' ? '-' : ' ');
      if (side[bad] == '+') return problemAt(at + 2 + bad, OUT_OF_COLUMN_CORNER);
      return problemAt(at + 2 + bad, border
                                         ? "expected '---': the border is closed"
                                         : "expected '---' (a wall) or three blanks (an opening)");
    }
    if (r < m.rows) m.hor[r][j] = wall ? HOR_WALL : 0;
  }
  return Done{};
}

Check cellLine(std::string_view line, Maze& m, std::int64_t r) {
  for (std::int64_t j = 0; j <= m.cols; ++j) {
    const auto at = static_cast<std::size_t>(4 * j);
    if (at >= line.size()) break;
    const bool border = j == 0 || j == m.cols;
    const char side = line[at];
    if (side == 'F' || side == 'B') return problemAt(at + 1, outOfColumn(side));
    if (side != '|' && (border || side != ' '))
      return problemAt(
          at + 1, border ? "expected '|': the border is closed, not " + quoted(side)
                         : "expected '|' (a wall) or a blank (an opening), not " + quoted(side));
    if (j == m.cols) break;
    m.ver[r][j] = side == '|' ? VER_WALL : 0;
    // A cell cut off by the line's end is read as if blanks filled it, for what it shows.
    std::string inside(line.substr(at + 1, 3));
    inside.resize(3, ' ');
    if (Check content = cellContent(inside, at + 2, m.cell[r][j]); !content) return content;
    if (m.cell[r][j] == FLAG) ++m.all_flags;
  }
  return Done{};
}

std::string sides(std::int64_t n) {
  return std::to_string(n) + " x " + std::to_string(n);
}

class Parser {
 public:
  Parser(std::istream& in, const std::string& name) : in_(in), name_(name) {}

  Result<Maze> run() {
    if (!skipBlankLines()) return failAfterEnd("no maze: expected a top line such as '+---+---+'");
    if (const Check top = topLine(); !top) return fail(top.failure());
    const auto n = static_cast<std::int64_t>((line_.size() - 1) / 4);
    Maze m = walledMaze(n, n);
    for (std::int64_t k = 0; k <= 2 * n; ++k) {
      if (k > 0 && !next())
        return failAfterEnd("the maze ends early: a level is square, and a " + sides(n) +
                            " maze has " + std::to_string(2 * n + 1) + " lines, this one " +
                            std::to_string(k));
      if (line_[0] == '#')
        return fail(problemAt(1, "a comment inside the maze; comments go before or after it"));
      if (const Check line = mazeLine(m, k); !line) return fail(line.failure());
    }
    if (const Check rest = trailingLines(n); !rest) return fail(rest.failure());
    return m;
  }

 private:
  // Reads the next line without its line end ("\n" or "\r\n"); false at the end of the input.
  // Only the start of a line wider than any level is kept, so a file without line ends costs no
  // more memory than that; the rest of it is read past, so a long comment stays one line.
  bool next() {
    line_.clear();
    std::streambuf* buffer = in_.rdbuf();
    int c = buffer->sbumpc();
    if (c == std::char_traits<char>::eof()) return false;
    ++number_;
    while (c != std::char_traits<char>::eof() && c != '\n') {
      if (line_.size() <= MAX_WIDTH + 1) line_.push_back(static_cast<char>(c));
      c = buffer->sbumpc();
    }
    if (!line_.empty() && line_.back() == '\r') line_.pop_back();
    return true;
  }

  // Line k of the maze's 2n + 1. What is wrong in its cells is told first, since it is often
  // what made the line too long or too short, and the width with it when that is wrong too.
  Check mazeLine(Maze& m, std::int64_t k) const {
    if (Check tab = tabIn(line_); !tab) return tab;
    const auto width = static_cast<std::size_t>(4 * m.cols + 1);
    const Check cells = k % 2 == 0 ? wallLine(line_, m, k / 2) : cellLine(line_, m, k / 2);
    if (cells) return widthOf(line_, width);
    Failure bad = cells.failure();
    if (line_.size() != width)
      bad.why += "; the line is " + std::to_string(line_.size()) + " characters long, not " +
                 std::to_string(width);
    return bad;
  }

  bool skipBlankLines() {
    while (next())
      if (!isBlankOrComment(line_)) return true;
    return false;
  }

  Check topLine() const {
    if (Check tab = tabIn(line_); !tab) return tab;
    const std::size_t start = line_.find_first_not_of(' ');
    if (start > 0 && line_[start] == '+')
      return problemAt(1, "the maze starts in the first column: no blanks before its top line");
    if (line_[0] != '+')
      return problemAt(
          1, "expected the top line of the maze, such as '+---+---+', not " + quoted(line_[0]));
    if (line_.size() > MAX_WIDTH)
      return problemAt(MAX_WIDTH + 1, "the maze is wider than " + std::to_string(MAX_LEVEL_SIDE) +
                                          " cells, the largest side a level may have");
    if (line_.size() < 5 || (line_.size() - 1) % 4 != 0)
      return problemAt(line_.size() + 1,
                       "the top line of a maze n cells wide has 4n+1 characters, "
                       "this one " +
                           std::to_string(line_.size()));
    return Done{};
  }

  Check trailingLines(std::int64_t n) {
    while (next()) {
      if (isBlankOrComment(line_)) continue;
      if (line_[0] == '|' || line_[0] == '+')
        return problemAt(1, "the maze goes on below its bottom line: a level is square, and a " +
                                sides(n) + " maze has " + std::to_string(2 * n + 1) + " lines");
      return problemAt(1, "unexpected text after the maze; comment lines start with '#'");
    }
    return Done{};
  }

  // The problem of the line just read, behind the file's name and the line's number.
  Failure fail(const Failure& problem) const {
    return {name_ + ":" + std::to_string(number_) + ":" + problem.why};
  }

  Failure failAfterEnd(const std::string& reason) const {
    return {name_ + ":" + std::to_string(number_ + 1) + ":1: " + reason};
  }

  std::istream& in_;
  const std::string& name_;
  std::string line_;
  std::size_t number_ = 0;
};

std::string cellMark(std::uint8_t code) {
  if (code == SPACE) return "   ";
  if (code == FLAG) return " F ";
  if (code == BOMB) return " B ";
  char text[4];
  std::snprintf(text, sizeof text, "#%02x", code);
  return text;
}

}  // namespace

Result<Maze> parseLevelText(std::istream& in, const std::string& name) {
  return Parser(in, name).run();
}

// The game's own drawing, with what each cell holds written over the middle of the cell.
void writeLevelText(const Maze& m, std::ostream& out) {
  std::string line(drawingLineSize(m), ' ');
  for (std::size_t k = 0; k < drawingLineCount(m); ++k) {
    drawLine(m, k, line.data());
    if (k % 2 == 1)
      for (std::int64_t j = 0; j < m.cols; ++j)
        line.replace(static_cast<std::size_t>(4 * j + 1), 3, cellMark(m.cell[k / 2][j]));
    out << line;
  }
}
