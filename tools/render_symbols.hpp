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

// The digits of the flag numbers, as markers too: a browser lays out a hundred thousand texts far
// more slowly than it places as many markers. Each is a digit of seven segments, drawn in units of
// a fifth of a cell, 0.7 wide and 2 high, its bottom middle 0.4 below the vertex.
inline constexpr std::int64_t DIGIT_UNITS = 5;  // per cell
std::string_view digitMarkerId(int digit);
// Writes the ten digits' markers, for a <defs> element.
void defineDigits(SvgWriter& out);
