#include "status_line.hpp"

#include <array>
#include <charconv>

namespace {

enum class Words { Long, Short };
enum Part : unsigned { COUNT = 1, STEPS = 2, POSITION = 4, TIME = 8, MESSAGE = 16 };

void appendNumber(std::string& out, std::int64_t n) {
  std::array<char, 24> digits;
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), n).ptr;
  out.append(digits.data(), end);
}

void appendTime(std::string& out, std::int64_t seconds) {
  appendNumber(out, seconds / 60);
  out += seconds % 60 < 10 ? ":0" : ":";
  appendNumber(out, seconds % 60);
}

void appendCount(std::string& out, const StatusFigures& f, Words words) {
  if (words == Words::Long) out += "Flags ";
  if (f.winnable && words == Words::Short) out += "F ";
  appendNumber(out, f.flags);
  out += '/';
  appendNumber(out, f.all_flags);
  if (!f.winnable) out += words == Words::Long ? ", cannot be won" : " no win";
}

void appendPosition(std::string& out, const StatusFigures& f, Words words) {
  out += words == Words::Long ? "Cell " : "";
  appendNumber(out, f.row);
  out += ',';
  appendNumber(out, f.column);
  out += words == Words::Long ? " of " : "/";
  appendNumber(out, f.side);
}

// The parts chosen, in their order, two blanks apart.
void compose(std::string& out, const StatusFigures& f, std::string_view message, Words words,
             unsigned parts) {
  out.clear();
  auto next = [&out] {
    if (!out.empty()) out += "  ";
  };
  appendCount(out, f, words);
  if (parts & STEPS) {
    next();
    out += words == Words::Long ? "Steps " : "S ";
    appendNumber(out, f.steps);
  }
  if (parts & POSITION) {
    next();
    appendPosition(out, f, words);
  }
  if (parts & TIME) {
    next();
    out += words == Words::Long ? "Time " : "";
    appendTime(out, f.seconds);
  }
  if ((parts & MESSAGE) && !message.empty()) {
    next();
    out += message;
  }
}

}  // namespace

std::string minutesAndSeconds(std::int64_t seconds) {
  std::string out;
  appendTime(out, seconds);
  return out;
}

// The steps and the position side by side: a step changes both, and ncurses sends the two as one
// piece, without a cursor move between them.
void statusLine(const StatusFigures& figures, std::string_view message, std::size_t width,
                std::string& out) {
  constexpr unsigned ALL = COUNT | STEPS | POSITION | TIME | MESSAGE;
  const std::pair<Words, unsigned> tries[] = {
      {Words::Long, ALL},
      {Words::Short, ALL},
      {Words::Short, ALL & ~POSITION},
      {Words::Short, COUNT | STEPS | MESSAGE},
      {Words::Short, COUNT | MESSAGE},
      // A message too long for the room the count leaves gives way to the figures.
      {Words::Short, ALL & ~MESSAGE},
      {Words::Short, COUNT | STEPS | TIME},
      {Words::Short, COUNT | STEPS},
      {Words::Short, COUNT},
  };
  for (const auto& [words, parts] : tries) {
    compose(out, figures, message, words, parts);
    if (out.size() <= width) return;
  }
  out.resize(width);
}

std::string statusLine(const StatusFigures& figures, std::string_view message, std::size_t width) {
  std::string out;
  statusLine(figures, message, width, out);
  return out;
}
