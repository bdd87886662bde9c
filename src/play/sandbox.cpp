#include "sandbox.hpp"

#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>

#include "line_filter.hpp"

namespace {

// poll and ppoll refuse to watch more descriptors than RLIMIT_NOFILE allows: it is the most the
// game watches at once, key play's input, the stop pipe and the window's resizes. A new
// descriptor takes the lowest number free, which is above that while the standard streams are
// open; and no call that makes one is let through anyway.
constexpr rlim_t WATCHED_AT_ONCE = 3;

Failure refused(const std::string& what, int error) {
  return systemFailure("cannot enter the sandbox: " + what, error);
}

Result<Done> limit(int resource, rlim_t most, const char* name) {
  const rlimit both{most, most};
  if (setrlimit(resource, &both) != 0) return refused(name, errno);
  return Done{};
}

// The line dialogue's program was written by libseccomp when the game was built: loading it is
// one call. Building it here would cost a start as much again as the kernel's taking it.
Result<Done> loadLineFilter() {
  const std::span<const sock_filter> program = lineFilterProgram();
  const sock_fprog loaded{static_cast<unsigned short>(program.size()),
                          const_cast<sock_filter*>(program.data())};
  if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &loaded, 0, 0) != 0)
    return refused("seccomp filter", errno);
  return Done{};
}

// Key play's filter names the game's pid, known only now.
Result<Done> loadKeyPlayFilter() {
  const Result<SeccompFilter> filter = sandboxFilter(SandboxFor::KeyPlay, getpid());
  if (!filter) return filter.failure();
  if (const int error = seccomp_load(filter->get()); error < 0)
    return refused("seccomp_load", -error);
  return Done{};
}

}  // namespace

void prepareForSandbox() {
  tzset();
  // A stream's buffer is made when it is first written, and the C library first asks what the
  // stream is (fstat, and isatty for a character device). Made now, the buffer is then set as the
  // library would have set it: by lines on a terminal, whole otherwise.
  std::setvbuf(stdout, nullptr, _IOFBF, 0);
  if (isatty(STDOUT_FILENO)) std::setvbuf(stdout, nullptr, _IOLBF, 0);
}

Result<Done> enterSandbox(SandboxFor front) {
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return refused("no new privileges", errno);
  if (const auto processes = limit(RLIMIT_NPROC, 0, "RLIMIT_NPROC"); !processes) return processes;
  if (const auto files = limit(RLIMIT_NOFILE, WATCHED_AT_ONCE, "RLIMIT_NOFILE"); !files)
    return files;
  return front == SandboxFor::KeyPlay ? loadKeyPlayFilter() : loadLineFilter();
}
