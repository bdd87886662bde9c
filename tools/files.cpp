#include "files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

InputFile::InputFile(const std::string& path) : path_(path) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) status_ = systemFailure("open " + path);
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

InputFile::int_type InputFile::underflow() {
  if (fd_ < 0) return traits_type::eof();
  for (;;) {
    const ssize_t got = ::read(fd_, buffer_, sizeof buffer_);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) status_ = systemFailure("read " + path_);
    if (got <= 0) return traits_type::eof();
    setg(buffer_, buffer_, buffer_ + got);
    return traits_type::to_int_type(buffer_[0]);
  }
}

std::span<const char> InputFile::peek(std::size_t n) {
  n = std::min(n, sizeof buffer_);
  std::size_t got = static_cast<std::size_t>(egptr() - eback());
  while (fd_ >= 0 && status_ && got < n) {
    const ssize_t more = ::read(fd_, buffer_ + got, sizeof buffer_ - got);
    if (more < 0 && errno == EINTR) continue;
    if (more < 0) status_ = systemFailure("read " + path_);
    if (more <= 0) break;
    got += static_cast<std::size_t>(more);
  }
  setg(buffer_, buffer_, buffer_ + got);
  return {buffer_, std::min(n, got)};
}

namespace {

// The file the bytes for path end up in: the one a chain of symbolic links names, whether it
// exists yet or not, else path itself.
std::string targetOf(const std::string& path) {
  std::filesystem::path at(path);
  std::error_code error;
  for (int links = 0; links < 40 && std::filesystem::is_symlink(at, error); ++links) {
    const std::filesystem::path to = std::filesystem::read_symlink(at, error);
    if (error) break;
    at = to.is_absolute() ? to : at.parent_path() / to;
  }
  return at.string();
}

mode_t newFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0644 & ~mask;
}

}  // namespace

OutputFile::OutputFile(const std::string& path) : path_(path) {
  // Asked of the path itself, since the kernel follows links that name no path, as
  // /dev/stdout does when it is a pipe.
  struct stat old;
  const bool exists = ::stat(path.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd_ < 0) fail("open");
    return;
  }
  target_ = targetOf(path);
  const std::filesystem::path target(target_);
  temporary_ = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
  if (fd_ < 0) {
    temporary_.clear();
    fail("open");
    return;
  }
  // The mode a file created in place would have had, or the one the replaced file had.
  if (::fchmod(fd_, exists ? old.st_mode & 07777 : newFileMode()) != 0) fail("open");
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

void OutputFile::fail(const char* operation) {
  if (status_) status_ = systemFailure(std::string(operation) + " " + path_);
}

void OutputFile::write(std::span<const char> bytes) {
  std::size_t done = 0;
  while (status_ && done < bytes.size()) {
    const ssize_t wrote = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) fail("write");
    if (wrote > 0) done += static_cast<std::size_t>(wrote);
  }
}

Result<Done> OutputFile::commit() {
  if (fd_ >= 0 && ::close(fd_) != 0) fail("write");
  fd_ = -1;
  if (status_ && !temporary_.empty()) {
    if (::rename(temporary_.c_str(), target_.c_str()) != 0)
      fail("rename");
    else
      temporary_.clear();
  }
  return status_;
}

Result<Done> writeBytes(const std::string& path, std::span<const std::uint8_t> bytes) {
  OutputFile file(path);
  file.write({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  return file.commit();
}
