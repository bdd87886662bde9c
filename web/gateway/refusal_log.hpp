// The log's lines for connections the gateway turns away, so that an operator sees who was
// refused and why: one line each, "refused ADDRESS: REASON", up to a number of lines a second.
// Past that, a flood of refusals writes one more line when its second is over, saying how many
// were left out, so that the log grows by a bounded number of lines a second whatever comes in.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

// Refusals written out each second, at most.
inline constexpr int kRefusalLinesPerSecond = 20;

class RefusalLog {
 public:
  using Clock = std::chrono::steady_clock;

  explicit RefusalLog(int per_second = kRefusalLinesPerSecond) : per_second_(per_second) {}

  // The lines a refusal of address, for reason, made at now, adds to the log: its own, unless
  // this second's are spent; before it, the count left out of a second now over, if any.
  std::vector<std::string> refused(std::string_view address, std::string_view reason,
                                   Clock::time_point now);
  // The count left out of a second over by now, if any: for the end of a second in which some
  // were, since no refusal may come after it to carry that line.
  std::vector<std::string> flush(Clock::time_point now);
  // When the current second ends.
  Clock::time_point secondEnds() const { return second_ + std::chrono::seconds(1); }

 private:
  int per_second_;
  Clock::time_point second_{};
  int written_ = 0;
  int left_out_ = 0;
};
