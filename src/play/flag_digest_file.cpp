#include "flag_digest_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr std::size_t DIGITS = 32;

// Up to `most` bytes of fd, to its end; false with errno set when a read fails.
bool readUpTo(int fd, std::string& bytes, std::size_t most) {
  char buffer[64];
  while (bytes.size() < most) {
    const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, most - bytes.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

Failure cannotRead(const std::string& path) {
  return Failure{"cannot read the flag digest file " + path + ": " + std::strerror(errno)};
}

}  // namespace

Result<std::string> readFlagDigestFile(const std::string& path) {
  // Opened without waiting, so that a named pipe with no writer cannot hold the start; read
  // waiting, so that one with a writer (a shell's <(...)) is read whole.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return cannotRead(path);
  std::string bytes;
  // One byte more than a digest and its line end tells a longer file.
  const bool whole = ::fcntl(fd, F_SETFL, 0) == 0 && readUpTo(fd, bytes, DIGITS + 2);
  const int error = errno;
  ::close(fd);
  errno = error;
  if (!whole) return cannotRead(path);
  if (bytes.size() == DIGITS + 1 && bytes.back() == '\n') bytes.pop_back();
  if (bytes.size() != DIGITS || !std::all_of(bytes.begin(), bytes.end(), isHexDigit))
    return Failure{"the flag digest file " + path +
                   " does not hold a digest: 32 hexadecimal digits, as trapwalk-level flag "
                   "prints them"};
  std::transform(bytes.begin(), bytes.end(), bytes.begin(), [](char c) {
    return c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return bytes;
}
