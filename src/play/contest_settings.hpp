// A contest's settings from the command line (--level-dir, --flag-digest-file), read and checked
// at start, before the banner: a setting that cannot be used stops the run before a player sees
// a byte of it.
#pragma once

#include <optional>
#include <string>

#include "games.hpp"
#include "result.hpp"

// The contest of these settings, each optional: without them, the game's own defaults. A folder
// that does not exist or is no folder, and a digest file that cannot be read or holds no digest
// (flag_digest_file.hpp), are one line naming it; never a word of the digest.
Result<Contest> readContest(const std::optional<std::string>& level_dir,
                            const std::optional<std::string>& flag_digest_file);
