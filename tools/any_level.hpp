// A level as its author has it: a level file, or its text form before it is built. The toolkit's
// play takes either, so that an author tries a level without building it first.
#pragma once

#include <string>

#include "maze.hpp"
#include "result.hpp"

// The text form in `source`, read as build reads it: a malformed text is "SOURCE:line:column:
// reason", a file that cannot be read the operation, the file and the system's reason.
Result<Maze> readTextForm(const std::string& source);

// The level in `file`, whichever it is: a file whose first 32 bytes hold no zero byte is read as
// the text form, any other as a level file, refused as the game refuses it, in the game's words.
Result<Maze> readAnyLevel(const std::string& file);
