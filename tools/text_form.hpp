// The text form of a level: the game's own drawing, with what each cell holds written in the
// middle of the cell, so that an author sees the maze the player will walk.
//
//   +---+---+---+      a wall line: "+---" a wall above the cell, "+   " an opening
//   |     F |   |      a cell line: "|" a wall left of the cell, " " an opening; inside:
//   +---+   +   +        " F " a flag, " B " a bomb, "   " nothing (SPACE),
//   | B      #00|        "#hh" any other cell code, as two hexadecimal digits
//   +   +---+   +
//   |           |
//   +---+---+---+
//
// The border is always closed. Lines starting with '#' before or after the maze are comments.
#pragma once

#include <istream>
#include <ostream>
#include <string>

#include "maze.hpp"
#include "result.hpp"

// Reads a level in the text form; its all_flags is the number of flag cells. Why a text is
// malformed is one line, "name:line:column: reason", where name is the file name given.
Result<Maze> parseLevelText(std::istream& in, const std::string& name);

// Writes m in the text form. An opening is drawn blank whatever its byte, and a parsed opening
// is stored as 0, the byte carving writes.
void writeLevelText(const Maze& m, std::ostream& out);
