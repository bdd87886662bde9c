// Files the toolkit reads and writes, with errors as one line naming the operation, the file and
// the system's reason, the way the game reports a level file it cannot open.
#pragma once

#include <cstdint>
#include <span>
#include <streambuf>
#include <string>

#include "result.hpp"

// A read-only stream buffer over a file; a read error ends the input and is kept for the report.
class InputFile : public std::streambuf {
 public:
  explicit InputFile(const std::string& path);
  ~InputFile() override;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Done while the file is open and has read without error; else the failed operation, the
  // file and the reason.
  const Result<Done>& status() const { return status_; }

 protected:
  int_type underflow() override;

 private:
  std::string path_;
  int fd_ = -1;
  Result<Done> status_ = Done{};
  char buffer_[1 << 16];
};

// Writes bytes to path, replacing what it held. A file that could not be written whole is
// removed, so no half level is left behind.
Result<Done> writeBytes(const std::string& path, std::span<const std::uint8_t> bytes);
