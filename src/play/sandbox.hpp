// The game's own sandbox: once a game holds everything it will ever open, it forbids itself every
// system call but those it needs to talk to its player, wait, keep time and end, so that a fault
// in the game can reach nothing but its own player.
#pragma once

#include "result.hpp"
#include "sandbox_rules.hpp"

// Does now what the C library would otherwise do the first time it is asked, with calls the
// sandbox forbids: reading the time zone, which the diagnostic record of a random maze needs, and
// making standard output's buffer, which key play's last words go through. Call it before
// enterSandbox.
void prepareForSandbox();

// From now on and for good: no new privileges; no new process and no new descriptor
// (RLIMIT_NPROC and RLIMIT_NOFILE, soft and hard); and a seccomp filter that lets through only
// the system calls `front` makes from here to its end, signals only to the game itself
// (sandbox_rules.hpp). Any other call ends the process at once, by SIGSYS. Failure names what the
// system refused.
Result<Done> enterSandbox(SandboxFor front);
