// The proof of work a host may ask before the start banner, worded as kCTF's own prompt so that
// players' scripts, which wait for its lines, find them (proof_of_work.hpp has the scheme).
#pragma once

#include <cstdint>
#include <optional>

#include "console.hpp"
#include "proof_of_work.hpp"

// Shows the challenge and reads answers until one is not empty, as kCTF does. Nothing when it
// solves the challenge: "Correct" is written and the dialogue goes on. Else the run has ended (the
// console finished) and this is its exit status: "Proof-of-work fail" and status 0 for a wrong,
// malformed or over-long answer, and what the console says of input that ended, an idle player, a
// stop or output that failed (Console::endWithout).
std::optional<int> askProofOfWork(Console& io, const ProofOfWork& challenge);

// Draws a challenge of the given difficulty and asks it; a challenge that cannot be drawn is one
// line on standard error and status 1.
std::optional<int> passProofOfWork(Console& io, std::int64_t difficulty);
