#include "render.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "render_layers.hpp"
#include "render_symbols.hpp"

namespace {

// Pixels around the picture, and the text sizes.
constexpr std::int64_t MARGIN = 12;
constexpr std::int64_t TITLE_SIZE = 16;
constexpr std::int64_t TITLE_BAND = 32;
constexpr std::int64_t LEGEND_GAP = 24;
constexpr std::int64_t LEGEND_SIZE = 13;
constexpr std::int64_t LEGEND_ROW = 24;
constexpr std::int64_t LEGEND_SYMBOL = 18;

constexpr std::string_view WALK_COLOUR = "#1b86d6";
// The flag numbers' strokes, in units of 1 / DIGIT_UNITS cell.
constexpr std::string_view NUMBER_STYLE =
    R"( fill="none" stroke="#0b3d91" stroke-width="1.1" stroke-linecap="round")"
    R"( stroke-linejoin="round")";

// One line of the legend: a symbol (or a piece of walk, or a number) and what it means.
struct LegendEntry {
  enum class Sample { symbol, walk, number } sample;
  std::string_view symbol;
  std::string label;
};

std::string counted(std::int64_t n, const std::string& thing) {
  return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

std::string titleOf(const Maze& m) {
  return std::to_string(m.rows) + " \u00d7 " + std::to_string(m.cols) + " cells, " +
         counted(m.all_flags, "flag");
}

// The codes drawn as "other code", in hexadecimal as the text form writes them: at most a few.
std::string otherCodes(const Maze& m) {
  bool seen[256] = {};
  for (const RowView row : m.cell)
    for (const std::uint8_t code : row) seen[code] = true;
  std::string codes;
  int listed = 0;
  for (int code = 0; code < 256; ++code) {
    if (!seen[code] || kindOf(static_cast<std::uint8_t>(code)) != CellKind::other) continue;
    if (++listed > 4) return codes + " \u2026";
    char text[8];
    std::snprintf(text, sizeof text, "%s#%02x", codes.empty() ? "" : " ", code);
    codes += text;
  }
  return codes;
}

std::vector<LegendEntry> legendOf(const Maze& m, const RenderOptions& options, unsigned kinds) {
  std::vector<LegendEntry> entries{{LegendEntry::Sample::symbol, START_ID, "start (0, 0)"}};
  for (const CellKind kind : CELL_KINDS) {
    if (!(kinds & (1u << static_cast<unsigned>(kind)))) continue;
    std::string label(kindName(kind));
    if (kind == CellKind::other) label += " (" + otherCodes(m) + ")";
    entries.push_back({LegendEntry::Sample::symbol, symbolId(kind), label});
  }
  if (options.walk) {
    entries.push_back(
        {LegendEntry::Sample::walk, "", "winning walk, " + counted(options.walk->steps, "step")});
    entries.push_back({LegendEntry::Sample::number, "", "flags numbered in the order collected"});
  }
  return entries;
}

// A rough width of a sans-serif text, enough to size the picture around it.
std::int64_t textWidth(const std::string& text, std::int64_t size) {
  const auto chars = std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  });
  return chars * size * 6 / 10;
}

void writeLegend(SvgWriter& out, const std::vector<LegendEntry>& entries, std::int64_t x,
                 std::int64_t y) {
  out << "<g id=\"legend\" font-size=\"" << LEGEND_SIZE << "\" fill=\"#222\">\n";
  for (const LegendEntry& entry : entries) {
    switch (entry.sample) {
      case LegendEntry::Sample::symbol:
        out << "<use href=\"#" << entry.symbol << "\" x=\"" << x << "\" y=\"" << y << "\" width=\""
            << LEGEND_SYMBOL << "\" height=\"" << LEGEND_SYMBOL << "\"/>";
        break;
      case LegendEntry::Sample::walk:
        out << "<path d=\"M" << x << ' ' << y + LEGEND_SYMBOL / 2 << 'h' << LEGEND_SYMBOL
            << "\" stroke=\"" << WALK_COLOUR << "\" stroke-width=\"5\" stroke-opacity=\".7\"/>";
        break;
      case LegendEntry::Sample::number:
        // The digit one as the picture draws it, at the size it has on cells of 60 pixels.
        out << "<path d=\"M0 0" << digitGlyph(1).commands << "\" transform=\"translate("
            << x + LEGEND_SYMBOL / 2 - 3 << ' ' << y + 2 << ") scale(3)\"" << NUMBER_STYLE << "/>";
        break;
    }
    out << "<text x=\"" << x + LEGEND_SYMBOL + 8 << "\" y=\"" << y + LEGEND_SYMBOL - 4 << "\">"
        << entry.label << "</text>\n";
    y += LEGEND_ROW;
  }
  out << "</g>\n";
}

// Where the picture's parts go, in pixels.
struct Layout {
  std::int64_t maze_x = MARGIN, maze_y = MARGIN + TITLE_BAND;
  std::int64_t legend_x = 0, width = 0, height = 0;
};

Layout layOut(const Maze& m, int cell, const std::string& title,
              const std::vector<LegendEntry>& legend) {
  Layout at;
  const std::int64_t side_x = m.cols * cell, side_y = m.rows * cell;
  std::int64_t legendWidth = 0;
  for (const LegendEntry& entry : legend)
    legendWidth = std::max(legendWidth, LEGEND_SYMBOL + 8 + textWidth(entry.label, LEGEND_SIZE));
  at.legend_x = at.maze_x + side_x + LEGEND_GAP;
  at.width = std::max(at.legend_x + legendWidth, MARGIN + textWidth(title, TITLE_SIZE)) + MARGIN;
  const auto legendHeight = static_cast<std::int64_t>(legend.size()) * LEGEND_ROW;
  at.height = at.maze_y + std::max(side_y, legendHeight) + MARGIN;
  return at;
}

void writeDefs(SvgWriter& out, unsigned kinds) {
  out << "<defs>\n";
  defineStart(out);
  for (const CellKind kind : CELL_KINDS)
    if (kinds & (1u << static_cast<unsigned>(kind))) defineKind(out, kind);
  out << "</defs>\n";
}

void writeContents(SvgWriter& out, const Maze& m, unsigned kinds) {
  out << "<g id=\"contents\">\n";
  for (const CellKind kind : CELL_KINDS) {
    if (!(kinds & (1u << static_cast<unsigned>(kind)))) continue;
    const std::string_view marker = markerId(kind);
    out << "<g class=\"" << symbolId(kind) << "\" fill=\"none\" marker-start=\"url(#" << marker
        << ")\" marker-mid=\"url(#" << marker << ")\" marker-end=\"url(#" << marker << ")\">\n";
    drawKind(m, kind, out);
    out << "</g>\n";
  }
  out << "</g>\n";
}

// The maze group: start cell, contents, walk, walls and flag numbers, in cell units scaled to
// pixels.
void writeMaze(SvgWriter& out, const Maze& m, const RenderOptions& options, const Layout& at,
               unsigned kinds) {
  const double pixel = 1.0 / options.cell;
  out << "<g id=\"maze\" transform=\"translate(" << at.maze_x << ' ' << at.maze_y << ") scale("
      << options.cell << ")\">\n";
  out << "<use href=\"#" << START_ID << "\" width=\"1\" height=\"1\"/>\n";
  out << "<g transform=\"translate(.5 .5)\">\n";
  // The walk under the symbols, so that it hides none of them.
  if (options.walk) {
    out << "<g id=\"walk\" fill=\"none\" stroke=\"" << WALK_COLOUR
        << "\" stroke-opacity=\".7\" stroke-width=\".22\" stroke-linecap=\"round\""
           " stroke-linejoin=\"round\">\n";
    drawWalk(m, options.walk->play, out);
    out << "</g>\n";
  }
  if (options.contents) writeContents(out, m, kinds);
  out << "</g>\n";
  out << "<g id=\"walls\" fill=\"none\" stroke=\"#222\" stroke-width=\""
      << Real{std::max(1.5, options.cell / 10.0) * pixel} << "\" stroke-linecap=\"square\">\n";
  drawWalls(m, out);
  out << "</g>\n";
  if (options.walk) {
    out << "<g id=\"numbers\" transform=\"scale(" << Real{1.0 / DIGIT_UNITS} << ")\""
        << NUMBER_STYLE << ">\n";
    drawNumbers(m, options.walk->play, out);
    out << "</g>\n";
  }
  out << "</g>\n";
}

}  // namespace

DrawnWalk walkOfLetters(std::string letters) {
  const auto steps = static_cast<std::int64_t>(letters.size());
  return {steps, [letters = std::move(letters)](const StepPieces& take) { take(letters); }};
}

DrawnWalk walkOf(const WinningWalk& walk) {
  return {walk.steps(), [&walk](const StepPieces& take) { walk.play(take); }};
}

void renderLevel(const Maze& m, const RenderOptions& options, const TextSink& sink) {
  SvgWriter out(sink);
  const unsigned kinds = options.contents ? kindsPresent(m) : 0;
  const std::string title = titleOf(m);
  const std::vector<LegendEntry> legend = legendOf(m, options, kinds);
  const Layout at = layOut(m, options.cell, title, legend);

  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << at.width << "\" height=\""
      << at.height << "\" viewBox=\"0 0 " << at.width << ' ' << at.height
      << "\" font-family=\"DejaVu Sans, Arial, sans-serif\">\n"
      << "<title>trapwalk level: " << title << "</title>\n";
  writeDefs(out, kinds);
  out << "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n"
      << "<text id=\"title\" x=\"" << MARGIN << "\" y=\"" << MARGIN + TITLE_SIZE
      << "\" font-size=\"" << TITLE_SIZE << "\" font-weight=\"bold\" fill=\"#222\">" << title
      << "</text>\n";
  writeMaze(out, m, options, at, kinds);
  writeLegend(out, legend, at.legend_x, at.maze_y);
  out << "</svg>\n";
  out.finish();
}
