// The operator's expected flag digest, read from a file at start (--flag-digest-file), so that a
// contest brings its own flag level without rebuilding the game. The file holds what
// `trapwalk-level flag` prints as the digest for a real flag.
#pragma once

#include <string>

#include "result.hpp"

// The digest in `path`: exactly 32 hexadecimal digits, in either case, with one line end after
// them allowed; handed back in lowercase, as flagVerdict compares it. A file that cannot be
// opened or read, or that holds anything else, is one line naming the file and what is wrong,
// which never quotes what the file holds. A named pipe without a writer reads as empty rather
// than holding the game before its banner.
Result<std::string> readFlagDigestFile(const std::string& path);
