// What a game writes on its standard error, on its way to the gateway's log: its record line
// (--log-games) and any message of its own. The game plays for a stranger, so what it writes is
// taken as text to be checked, not trusted: each line relayed is cut to a bound, every byte
// outside printable ASCII written '?', and a game that writes on and on gets only its first lines
// and its record into the log. The outcome its record names is read back for the gateway's own
// line, and only as one of the words a game's record uses.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Longest line relayed, in bytes; the rest of a longer line is dropped. A record line is 200.
inline constexpr std::size_t kMostLineBytes = 300;
// Lines relayed per game beside its record.
inline constexpr int kMostLines = 8;

class GameOutput {
 public:
  // Takes bytes as read; returns the lines they complete that go to the log, checked.
  std::vector<std::string> take(std::string_view bytes);
  // At the end of the output: a last line without its line end, if it goes to the log.
  std::vector<std::string> finish();

  // The outcome the game's record named ("real-flag"...), or empty when no record came.
  const std::string& outcome() const { return outcome_; }
  // Lines left out of the log.
  int leftOut() const { return left_out_; }

 private:
  void endLine(std::vector<std::string>& relayed);

  std::string line_;
  bool cut_ = false;  // the line has passed kMostLineBytes
  int relayed_ = 0;
  int left_out_ = 0;
  std::string outcome_;
};
