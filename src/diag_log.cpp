/*
 * Builds the whole record in memory first, so that prefix, text and line end reach standard error
 * in a single call, past stdio's buffers.
 */
#include "diag_log.hpp"

#include <unistd.h>

#include <ctime>
#include <string>

void logRecord(std::string_view text) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char prefix[64];
  const std::size_t length = std::strftime(prefix, sizeof prefix, "%Y/%m/%d %H:%M:%S ", &local);
  std::string record(prefix, length);
  record.append(text);
  record.push_back('\n');
  [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, record.data(), record.size());
}
