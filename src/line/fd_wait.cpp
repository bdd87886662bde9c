#include "fd_wait.hpp"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <ctime>

namespace {

// The kernel's ppoll for this system's timespec: where a 32-bit system has a 64-bit time_t, the
// call's _time64 form.
constexpr long ppollCall() {
#ifdef SYS_ppoll_time64
  if constexpr (sizeof(time_t) == 8) return SYS_ppoll_time64;
#endif
  return SYS_ppoll;
}

}  // namespace

// The system call itself counts the time down: glibc's ppoll() hands the kernel a copy of the
// timeout, so the remaining time never comes back through it. No clock is read on the way of a
// line, which keeps a served game's wake-up, once per step, as small as it can be.
Waited waitReady(int fd, short events, std::chrono::nanoseconds& left, int stop) {
  using std::chrono::nanoseconds;
  for (;;) {
    std::array<pollfd, 2> wait{{{fd, events, 0}, {stop, POLLIN, 0}}};
    timespec time{};
    timespec* timeout = nullptr;
    if (left != nanoseconds::max()) {
      const auto count = std::max<long long>(0, left.count());
      time = {static_cast<time_t>(count / 1'000'000'000), static_cast<long>(count % 1'000'000'000)};
      timeout = &time;
    }
    const long ready = ::syscall(ppollCall(), wait.data(), stop >= 0 ? 2 : 1, timeout, nullptr, 0);
    if (timeout != nullptr)
      left = nanoseconds(static_cast<long long>(time.tv_sec) * 1'000'000'000 + time.tv_nsec);
    if (ready > 0) return wait[1].revents != 0 ? Waited::Stopped : Waited::Ready;
    if (ready == 0) {
      left = nanoseconds::zero();
      return Waited::TimedOut;
    }
    if (errno != EINTR) return Waited::Ready;
  }
}
