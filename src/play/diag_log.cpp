#include "diag_log.hpp"

#include <unistd.h>

#include <ctime>

std::string logLine(std::string_view text) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char prefix[64];
  const std::size_t length = std::strftime(prefix, sizeof prefix, "%Y/%m/%d %H:%M:%S ", &local);
  std::string record(prefix, length);
  record.append(text);
  record.push_back('\n');
  return record;
}

void writeLogLine(std::string_view line) {
  [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
}
