#include "refusal_log.hpp"

std::vector<std::string> RefusalLog::flush(Clock::time_point now) {
  std::vector<std::string> lines;
  if (now < secondEnds()) return lines;
  if (left_out_ > 0)
    lines.push_back("refused " + std::to_string(left_out_) +
                    " more connections in one second, left out of the log");
  second_ = now;
  written_ = 0;
  left_out_ = 0;
  return lines;
}

std::vector<std::string> RefusalLog::refused(std::string_view address, std::string_view reason,
                                             Clock::time_point now) {
  std::vector<std::string> lines = flush(now);
  if (written_ >= per_second_) {
    ++left_out_;
    return lines;
  }
  ++written_;
  lines.push_back("refused " + std::string(address) + ": " + std::string(reason));
  return lines;
}
