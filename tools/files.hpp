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

  // The first `n` bytes of the file, fewer when it is shorter, before anything is read from it:
  // they are read then as if not looked at. Only before the first read.
  std::span<const char> peek(std::size_t n);

 protected:
  int_type underflow() override;

 private:
  std::string path_;
  int fd_ = -1;
  Result<Done> status_ = Done{};
  char buffer_[1 << 16];
};

// A file being written whole. Its bytes go to a temporary file beside it, which commit() renames
// onto the path once every byte is written: a failed write never leaves a half-written file, nor
// takes away what the path held before. A path that is a symbolic link is written at the file it
// names; a path that names something else than a regular file (a device, a pipe) is written in
// place, since it cannot be replaced.
class OutputFile {
 public:
  explicit OutputFile(const std::string& path);
  // Removes the temporary file unless commit() has renamed it.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Appends bytes; after the first failure, does nothing more, and commit() reports it: a picture
  // is written through a sink that takes text and gives nothing back.
  void write(std::span<const char> bytes);
  // Puts the written file in place, or says why it could not be written.
  Result<Done> commit();

 private:
  void fail(const char* operation);

  std::string path_;       // the name given, for reports
  std::string temporary_;  // empty when written in place
  std::string target_;     // where the temporary file goes
  int fd_ = -1;
  Result<Done> status_ = Done{};  // the first failure, with its errno
};

// Writes bytes to path through an OutputFile.
Result<Done> writeBytes(const std::string& path, std::span<const std::uint8_t> bytes);
