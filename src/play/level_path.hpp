// Finding a shipped level: the working directory first, then the folders levels are installed
// in, so that the game plays from any folder, wherever it was installed or built.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "result.hpp"

// The folders a shipped level is looked for in after the working directory, in order, without
// repeats: `override_dir` (the value of TRAPWALK_LEVEL_DIR, or null when it is not set) when it
// is not empty; the folder of the running program `program` (the build tree holds the levels
// beside the game); <that folder>/../share/trapwalk (any install prefix); and the folder fixed
// when the game was built. An empty `program` (unknown) adds neither of its two.
std::vector<std::string> levelDirs(const char* override_dir, const std::string& program);

// The path to open for the level file `name` (such as "level1.lvl"): `name` in the folder
// `first` when it is given (not empty) and holds it, so that an operator's level goes before
// any other (--level-dir); else `name` in the working directory when it exists there; else `name`
// in the first of `dirs` that holds it. A file that exists but cannot be read counts as found, so
// that opening it says why. Found nowhere: the message of opening `name` in the working
// directory, followed by the folders searched and the variable that adds one.
Result<std::string> levelPath(const std::string& name, const std::vector<std::string>& dirs,
                              const std::string& first = "");

// levelPath(name, levelDirs(getenv("TRAPWALK_LEVEL_DIR"), the program from /proc/self/exe),
// first).
Result<std::string> findLevel(const std::string& name, const std::string& first = "");
