// Finding a shipped level: the working directory first, then the folder the levels are installed
// in.
#pragma once

#include <string>
#include <string_view>

// The installed levels folder: `override_dir` (the value of TRAPWALK_LEVEL_DIR, or null when it is
// not set) when it is set and not empty, else the folder fixed when the game was built.
std::string levelDir(const char* override_dir);

// The path to open for the level file `name` (such as "level1.lvl"): `name` in the working
// directory when it exists there, else `name` in `level_dir` when it exists there, else `name`
// itself, so that the message about a missing level names the working-directory file as it
// always has.
std::string levelPath(const std::string& name, std::string_view level_dir);

// levelPath(name, levelDir(getenv("TRAPWALK_LEVEL_DIR"))).
std::string findLevel(const std::string& name);
