// The one list of what the game's sandbox lets through, and the filters libseccomp writes from it:
// the line dialogue's at build time (write_line_filter.cpp), key play's at run time, since only
// the game's own pid may be signalled and that is known only then.
#pragma once

#include <seccomp.h>
#include <sys/types.h>

#include <memory>

#include "result.hpp"

// Which front end plays inside the sandbox: key play drives a terminal, which takes calls of its
// own.
enum class SandboxFor { LineDialogue, KeyPlay };

using SeccompFilter = std::unique_ptr<void, void (*)(scmp_filter_ctx)>;

// The filter as libseccomp writes it, not yet loaded: the calls `front` makes from the moment it
// is sandboxed to its end let through, signals only to `self`; any other call, or one made in
// another architecture's numbering, ends the whole process. Failure names what libseccomp
// refused.
Result<SeccompFilter> sandboxFilter(SandboxFor front, pid_t self);
