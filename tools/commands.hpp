// What each subcommand of trapwalk-level does, once its command line has been read. Results go
// to standard output, errors as one line to standard error; each returns the exit status.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "exit_status.hpp"
#include "probe.hpp"
#include "render.hpp"

int buildLevel(const std::string& source, const std::string& output);
int showLevel(const std::string& file);
int checkLevel(const std::string& file);
int solveLevelFile(const std::string& file);
// The last flag's message under the digest in digest_file, or the built-in one when it is empty.
int flagOfLevel(const std::string& file, const std::string& digest_file);
int randomLevel(std::int64_t size, std::int64_t seed, const std::string& output);
// Plays `level` (a copy of the served level1.lvl or level2.lvl, chosen from the menu as
// menu_choice) through the game served at `at`, the flag line expected under the digest in
// digest_file, or the built-in one when it is empty; at most `timeout` seconds.
int probeServer(const ProbeAddress& at, const std::string& level, std::string_view menu_choice,
                const std::string& digest_file, std::int64_t timeout);
// Draws the level into an SVG file; with `solution`, the walk that solveLevelFile prints.
int renderLevelFile(const std::string& file, const std::string& output, RenderOptions options,
                    bool solution);
