#include "admission.hpp"

#include <algorithm>
#include <climits>
#include <utility>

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

int connectionsWithin(long open_files) {
  const long connections = (open_files - kFixedDescriptors) / kDescriptorsPerGame;
  return static_cast<int>(std::clamp<long>(connections, 0, INT_MAX));
}

Counted::Counted(Admission& admission, GiveBack give_back, std::string address)
    : admission_(&admission), give_back_(give_back), address_(std::move(address)) {}

Counted::Counted(Counted&& other) noexcept
    : admission_(std::exchange(other.admission_, nullptr)),
      give_back_(other.give_back_),
      address_(std::move(other.address_)) {}

Counted& Counted::operator=(Counted&& other) noexcept {
  if (this == &other) return *this;
  giveBack();
  admission_ = std::exchange(other.admission_, nullptr);
  give_back_ = other.give_back_;
  address_ = std::move(other.address_);
  return *this;
}

Counted::~Counted() {
  giveBack();
}

void Counted::giveBack() {
  if (admission_ != nullptr) (admission_->*give_back_)(address_);
  admission_ = nullptr;
}

Admission::Admission(AdmissionLimits limits, Refused refused)
    : limits_(limits),
      connections_per_address_(
          std::min(limits.max_per_address + kSpareConnections, limits.max_connections / 2)),
      refused_(std::move(refused)) {}

void Admission::refuse(const std::string& address, std::string_view limit) const {
  if (refused_) refused_(address, limit);
}

Result<Counted> Admission::connect(const std::string& address, bool proxy) {
  const char* refusal = nullptr;
  if (connections_ >= limits_.max_connections)
    refusal = "connections in all";
  else if (!proxy && countOf(connections_of_, address) >= connections_per_address_)
    refusal = "connections from one address";
  if (refusal != nullptr) {
    refuse(address, refusal);
    return Failure{refusal};
  }
  ++connections_;
  if (proxy) return Counted(*this, &Admission::disconnectProxy, address);
  ++connections_of_[address];
  return Counted(*this, &Admission::disconnect, address);
}

void Admission::disconnect(const std::string& address) {
  --connections_;
  drop(connections_of_, address);
}

void Admission::disconnectProxy(const std::string&) {
  --connections_;
}

Result<Counted> Admission::admit(const std::string& address) {
  if (games_ >= limits_.max_games) {
    refuse(address, "server full");
    return Failure{"the server is full (" + std::to_string(limits_.max_games) +
                   " games); try again later"};
  }
  if (countOf(games_of_, address) >= limits_.max_per_address) {
    refuse(address, "games from one address");
    return Failure{"too many games from your address (" + std::to_string(limits_.max_per_address) +
                   "); end one first"};
  }
  ++games_;
  ++games_of_[address];
  return Counted(*this, &Admission::release, address);
}

void Admission::release(const std::string& address) {
  --games_;
  drop(games_of_, address);
}
