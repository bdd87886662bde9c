#include "admission.hpp"

namespace {

void drop(std::unordered_map<std::string, int>& counts, const std::string& key) {
  const auto found = counts.find(key);
  if (found != counts.end() && --found->second <= 0) counts.erase(found);
}

int countOf(const std::unordered_map<std::string, int>& counts, const std::string& key) {
  const auto found = counts.find(key);
  return found == counts.end() ? 0 : found->second;
}

}  // namespace

bool Admission::connect(const std::string& address) {
  if (countOf(connections_of_, address) >= max_per_address_ + kSpareConnections) {
    ++refused_["connections from one address"];
    return false;
  }
  ++connections_of_[address];
  return true;
}

void Admission::disconnect(const std::string& address) {
  drop(connections_of_, address);
}

std::optional<std::string> Admission::admit(const std::string& address) {
  if (games_ >= max_games_) {
    ++refused_["server full"];
    return "the server is full (" + std::to_string(max_games_) + " games); try again later";
  }
  if (countOf(games_of_, address) >= max_per_address_) {
    ++refused_["games from one address"];
    return "too many games from your address (" + std::to_string(max_per_address_) +
           "); end one first";
  }
  ++games_;
  ++games_of_[address];
  return std::nullopt;
}

void Admission::release(const std::string& address) {
  --games_;
  drop(games_of_, address);
}

std::string Admission::takeRefusals() {
  std::string counts;
  for (const auto& [why, n] : refused_) {
    if (!counts.empty()) counts += ", ";
    counts += std::to_string(n) + " " + why;
  }
  refused_.clear();
  return counts;
}
