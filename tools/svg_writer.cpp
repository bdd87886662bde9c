#include "svg_writer.hpp"

#include <charconv>
#include <utility>

namespace {

constexpr std::size_t PIECE = 1 << 20;

}  // namespace

SvgWriter::SvgWriter(TextSink sink) : sink_(std::move(sink)) {
  buffer_.reserve(PIECE + 4096);
}

void SvgWriter::flushIfFull() {
  if (buffer_.size() < PIECE) return;
  sink_(buffer_);
  buffer_.clear();
}

SvgWriter& SvgWriter::operator<<(std::string_view text) {
  buffer_ += text;
  flushIfFull();
  return *this;
}

SvgWriter& SvgWriter::operator<<(std::int64_t number) {
  char text[24];
  const auto end = std::to_chars(text, text + sizeof text, number).ptr;
  buffer_.append(text, end);
  flushIfFull();
  return *this;
}

SvgWriter& SvgWriter::operator<<(Real number) {
  char text[32];
  const auto end =
      std::to_chars(text, text + sizeof text, number.value, std::chars_format::general, 4).ptr;
  buffer_.append(text, end);
  return *this;
}

void SvgWriter::finish() {
  if (!buffer_.empty()) sink_(buffer_);
  buffer_.clear();
}

void CellPath::start() {
  end();
  out_ << "<path d=\"M" << x_ << ' ' << y_;
  open_ = true;
  commands_ = 0;
}

bool CellPath::full() const {
  return !open_ || commands_ >= PATH_COMMANDS;
}

void CellPath::moveTo(std::int64_t x, std::int64_t y) {
  const std::int64_t dx = x - x_, dy = y - y_;
  x_ = x, y_ = y;
  if (full()) return start();
  ++commands_;
  out_ << 'm' << dx << ' ' << dy;
}

void CellPath::lineTo(std::int64_t x, std::int64_t y) {
  if (full()) start();
  ++commands_;
  const std::int64_t dx = x - x_, dy = y - y_;
  x_ = x, y_ = y;
  if (dy == 0)
    out_ << 'h' << dx;
  else
    out_ << 'v' << dy;
}

void CellPath::drawAt(std::int64_t x, std::int64_t y, std::string_view commands, std::int64_t dx,
                      std::int64_t dy) {
  moveTo(x, y);
  out_ << commands;
  x_ += dx, y_ += dy;
}

void CellPath::end() {
  if (!open_) return;
  if (marks_) out_ << "h0";
  out_ << "\"/>\n";
  open_ = false;
}
