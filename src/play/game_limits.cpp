#include "game_limits.hpp"

#include <sys/resource.h>

#include <string>

namespace {

Result<Done> limit(int resource, std::int64_t value, const char* name) {
  if (value <= 0) return Done{};
  const auto bound = static_cast<rlim_t>(value);
  const rlimit both{bound, bound};
  if (setrlimit(resource, &both) != 0)
    return systemFailure(std::string("cannot set the ") + name + " limit");
  return Done{};
}

}  // namespace

Result<Done> limitResources(std::int64_t cpu_seconds, std::int64_t memory_bytes) {
  if (const auto cpu = limit(RLIMIT_CPU, cpu_seconds, "processor time"); !cpu) return cpu;
  return limit(RLIMIT_AS, memory_bytes, "memory");
}
