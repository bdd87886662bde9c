// Writing SVG text in pieces: a picture of a large level is tens of megabytes, so it goes out a
// megabyte at a time instead of being held whole.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Takes each piece of the text, in order.
using TextSink = std::function<void(std::string_view)>;

// A real number written with at most four significant digits: sizes in cells that come from
// pixels (a 2-pixel wall on 24-pixel cells is 0.08333 cells).
struct Real {
  double value;
};

// Text gathered in a buffer that goes to the sink whenever it holds a megabyte, and at finish().
class SvgWriter {
 public:
  explicit SvgWriter(TextSink sink);

  SvgWriter& operator<<(std::string_view text);
  SvgWriter& operator<<(const char* text) { return *this << std::string_view(text); }
  SvgWriter& operator<<(char c) { return *this << std::string_view(&c, 1); }
  SvgWriter& operator<<(std::int64_t number);
  SvgWriter& operator<<(int number) { return *this << static_cast<std::int64_t>(number); }
  SvgWriter& operator<<(Real number);
  // Hands over what is left; the writer may be used again afterwards.
  void finish();

 private:
  void flushIfFull();

  TextSink sink_;
  std::string buffer_;
};

// Path data for a <path d="..."/> made of a start and relative steps on whole cell coordinates:
// "M3 0h2m1 0h4". Long paths are cut into several elements of at most PATH_COMMANDS commands, so
// that a browser never parses one attribute of many megabytes; each new element starts with an
// absolute move to where the last one ended.
class CellPath {
 public:
  static constexpr int PATH_COMMANDS = 4096;

  // With `marks`, the path is only moves, to vertices that carry markers: each element then ends
  // with a line of length 0, without which a browser draws no marker on an element of one vertex.
  explicit CellPath(SvgWriter& out, bool marks = false) : out_(out), marks_(marks) {}
  ~CellPath() { end(); }
  CellPath(const CellPath&) = delete;
  CellPath& operator=(const CellPath&) = delete;

  // Moves, drawing nothing, to (x, y).
  void moveTo(std::int64_t x, std::int64_t y);
  // Draws a line to (x, y), which lies on the same row or the same column.
  void lineTo(std::int64_t x, std::int64_t y);
  // Moves to (x, y) and draws relative commands there that leave the pen (dx, dy) from it.
  void drawAt(std::int64_t x, std::int64_t y, std::string_view commands, std::int64_t dx,
              std::int64_t dy);
  // Closes the element being written, if any.
  void end();

 private:
  // Opens a new element at the current position, closing the one before.
  void start();
  // Whether the next command needs a new element.
  bool full() const;

  SvgWriter& out_;
  bool marks_;
  bool open_ = false;
  int commands_ = 0;
  std::int64_t x_ = 0, y_ = 0;
};
