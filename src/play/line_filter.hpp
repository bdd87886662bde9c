// The line dialogue's seccomp program, written at build time by libseccomp from the one list
// (sandbox_rules.hpp) into a generated source.
#pragma once

#include <linux/filter.h>

#include <span>

std::span<const sock_filter> lineFilterProgram();
