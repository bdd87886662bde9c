// What a level's picture shows in a cell: one symbol and colour for each kind of cell code, and
// one for the start cell. Each is defined once, as an SVG <symbol> one cell wide, and as a marker
// that puts it at every vertex of a path, so that a cell costs a few bytes of path data.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "svg_writer.hpp"

enum class CellKind : std::uint8_t { flag, bomb, uncarved, player, exploded, other };

inline constexpr std::array<CellKind, 6> CELL_KINDS = {CellKind::flag,     CellKind::bomb,
                                                       CellKind::uncarved, CellKind::player,
                                                       CellKind::exploded, CellKind::other};

// The kind a cell code is drawn as; none for SPACE, which holds nothing.
std::optional<CellKind> kindOf(std::uint8_t code);

// The symbol's id ("flag") and its marker's ("m-flag").
std::string_view symbolId(CellKind kind);
std::string_view markerId(CellKind kind);
// The name in the legend: "flag", "code 0 (not carved)".
std::string_view kindName(CellKind kind);

// The start cell's id: a symbol only, since there is one start.
inline constexpr std::string_view START_ID = "start";

// Writes the <symbol> and the <marker> of kind, for a <defs> element.
void defineKind(SvgWriter& out, CellKind kind);
// Writes the start cell's <symbol>.
void defineStart(SvgWriter& out);

// The digits of the flag numbers: seven-segment glyphs drawn straight into path data, since a
// browser places millions of markers, or lays out hundreds of thousands of texts, far more slowly
// than it strokes as many lines. A glyph is 3 units wide and 6 high, in units of 1 / DIGIT_UNITS
// cell, its relative commands starting at its top-left corner.
inline constexpr std::int64_t DIGIT_UNITS = 20;  // per cell
inline constexpr std::int64_t DIGIT_ADVANCE = 4;
struct Glyph {
  std::string_view commands;
  std::int64_t end_x, end_y;  // where its commands leave the pen, from its top-left corner
};
const Glyph& digitGlyph(int digit);
