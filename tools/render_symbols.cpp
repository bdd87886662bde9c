/*
 * Turns a cell code into a kind, and a kind into its ids, legend name and drawing, through a
 * constant table indexed by the kind's value. The definitions written here are what the rest of
 * the picture refers to by id, with each marker reusing its kind's symbol instead of repeating the
 * shape. A second constant table holds the digit outlines. The views and references handed out
 * point into static data and stay valid throughout the program.
 */
#include "render_symbols.hpp"

#include "maze.hpp"

namespace {

struct Look {
  std::string_view id;
  std::string_view marker;
  std::string_view name;
  // The drawing, in a box from (0, 0) to (1, 1) that is the cell.
  std::string_view shape;
};

// Rows must follow the order of CellKind, because lookOf indexes by its value. A kind added to
// CELL_KINDS without a row here would still compile, with empty strings for its look.
constexpr std::array<Look, CELL_KINDS.size()> LOOKS = {{
    {"flag", "m-flag", "flag",
     R"(<path d="M.3 .88V.14" stroke="#3a3a3a" stroke-width=".07"/>)"
     R"(<path d="M.33 .14L.82 .32.33 .5z" fill="#d7263d"/>)"},
    {"bomb", "m-bomb", "bomb",
     R"(<path d="M.58 .34q.08-.16.2-.14" fill="none" stroke="#3a3a3a" stroke-width=".06"/>)"
     R"(<circle cx=".45" cy=".55" r=".25" fill="#111"/>)"
     R"(<circle cx=".8" cy=".19" r=".08" fill="#f5a000"/>)"},
    {"uncarved", "m-uncarved", "code 0 (never carved)",
     R"(<rect x=".22" y=".22" width=".56" height=".56" fill="#9a9a9a"/>)"},
    {"player", "m-player", "code Y (player mark)",
     R"(<circle cx=".5" cy=".5" r=".3" fill="#1f6fd1"/>)"
     R"(<path d="M.38 .34L.5 .5.62 .34M.5 .5V.68" fill="none" stroke="#fff" stroke-width=".07"/>)"},
    {"exploded", "m-exploded", "code x (exploded bomb)",
     R"(<path d="M.5 .12L.6 .38.88 .3.68 .52.85 .82.55 .68.4 .9.36 .64.1 .62.3 .46.16 .2.42 .34z")"
     R"( fill="#f26b00"/>)"},
    {"other", "m-other", "other code", R"(<path d="M.5 .18L.82 .5.5 .82.18 .5z" fill="#8e5cc7"/>)"},
}};

const Look& lookOf(CellKind kind) {
  return LOOKS[static_cast<std::size_t>(kind)];
}

// Each segment of a seven-segment digit is 3 units long; the one gets a stroke at its top.
constexpr std::array<Glyph, 10> DIGITS = {{
    {"h3v6h-3z", 0, 0},
    {"m1 1l2-1v6", 3, 6},
    {"h3v3h-3v3h3", 3, 6},
    {"h3v6h-3m0-3h3", 3, 3},
    {"v3h3m0-3v6", 3, 6},
    {"m3 0h-3v3h3v3h-3", 0, 6},
    {"m3 0h-3v6h3v-3h-3", 0, 3},
    {"h3v6", 3, 6},
    {"h3v6h-3zm0 3h3", 3, 3},
    {"m3 3h-3v-3h3v6h-3", 0, 6},
}};

// The unit viewBox lets one shape serve at any size: 1 cell wide in the maze, 18 pixels in the
// legend.
void defineSymbol(SvgWriter& out, std::string_view id, std::string_view shape) {
  out << "<symbol id=\"" << id << "\" viewBox=\"0 0 1 1\">" << shape << "</symbol>\n";
}

}  // namespace

// Every byte has an answer, with unlisted codes falling to other. The named codes must differ from
// each other and from 0, or the switch would not compile.
std::optional<CellKind> kindOf(std::uint8_t code) {
  switch (code) {
    case SPACE:
      return std::nullopt;
    case FLAG:
      return CellKind::flag;
    case BOMB:
      return CellKind::bomb;
    case 0:
      return CellKind::uncarved;
    case PLAYER:
      return CellKind::player;
    case EXPLODED:
      return CellKind::exploded;
    default:
      return CellKind::other;
  }
}

std::string_view symbolId(CellKind kind) {
  return lookOf(kind).id;
}

std::string_view markerId(CellKind kind) {
  return lookOf(kind).marker;
}

std::string_view kindName(CellKind kind) {
  return lookOf(kind).name;
}

// userSpaceOnUse sizes the marker in cells, not in stroke widths. For row 2, column 3 the vertex
// lies at (3.5, 2.5) after the half-cell shift, and the symbol covers (3, 2) to (4, 3).
void defineKind(SvgWriter& out, CellKind kind) {
  const Look& look = lookOf(kind);
  defineSymbol(out, look.id, look.shape);
  // The marker's box is the cell around the vertex: vertices lie at cell centres.
  out << "<marker id=\"" << look.marker
      << R"(" markerUnits="userSpaceOnUse" markerWidth="1" markerHeight="1" viewBox="-.5 -.5 1 1")"
      << R"( overflow="visible"><use href="#)" << look.id
      << R"(" x="-.5" y="-.5" width="1" height="1"/></marker>)"
      << "\n";
}

void defineStart(SvgWriter& out) {
  defineSymbol(out, START_ID,
               R"(<rect width="1" height="1" fill="#c9efc4"/>)"
               R"(<path d="M.3 .22L.78 .5.3 .78z" fill="#2e9a3e" fill-opacity=".55"/>)");
}

// Takes 0 to 9 only, with no range check. The end point matters when glyphs are chained: a three
// finishes at (3, 3) on its middle bar, not at a corner.
const Glyph& digitGlyph(int digit) {
  return DIGITS[static_cast<std::size_t>(digit)];
}
