#include "game_output.hpp"

#include "ending_names.hpp"

namespace {

// The record line's text after its date: "game ended: client=... outcome=WORD steps=...".
constexpr std::string_view kRecord = " game ended: ";
constexpr std::string_view kOutcome = " outcome=";

// The outcome a record line names, or empty when the line is no record or names none of the
// words.
std::string outcomeOf(std::string_view line) {
  if (line.find(kRecord) == std::string_view::npos) return {};
  const auto at = line.find(kOutcome);
  if (at == std::string_view::npos) return {};
  std::string_view word = line.substr(at + kOutcome.size());
  word = word.substr(0, word.find(' '));
  return isEndingName(word) ? std::string(word) : std::string();
}

}  // namespace

std::vector<std::string> GameOutput::take(std::string_view bytes) {
  std::vector<std::string> relayed;
  for (const char c : bytes) {
    if (c == '\n') {
      endLine(relayed);
      continue;
    }
    if (line_.size() >= kMostLineBytes) {
      cut_ = true;
      continue;
    }
    const auto byte = static_cast<unsigned char>(c);
    line_ += byte >= 0x20 && byte < 0x7f ? c : '?';
  }
  return relayed;
}

std::vector<std::string> GameOutput::finish() {
  std::vector<std::string> relayed;
  if (!line_.empty() || cut_) endLine(relayed);
  return relayed;
}

void GameOutput::endLine(std::vector<std::string>& relayed) {
  // A cut line names no outcome: what was dropped might have said otherwise.
  std::string outcome = cut_ ? std::string() : outcomeOf(line_);
  const bool record = !outcome.empty() && outcome_.empty();
  if (record) outcome_ = std::move(outcome);
  if (record || relayed_ < kMostLines) {
    if (!record) ++relayed_;
    relayed.push_back(cut_ ? line_ + " [cut]" : line_);
  } else {
    ++left_out_;
  }
  line_.clear();
  cut_ = false;
}
