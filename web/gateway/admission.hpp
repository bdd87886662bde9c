// Who may hold a connection and who may start a game: counts per client address and for the
// whole gateway, and a refusal, for the player to read, past the limits.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "result.hpp"

// Connections one address may hold beyond its games, for the page's files and sockets opening.
inline constexpr int kSpareConnections = 16;

// Descriptors the gateway holds whatever its connections: its standard streams, the event loops'
// own, the listening socket.
inline constexpr long kFixedDescriptors = 64;
// What a game holds: its socket, its terminal, a handle on its process and the pipe of its
// standard error. While it starts, the other ends of the terminal and the pipe stand in for the
// handle: one more, for the few games that start at once, which kFixedDescriptors has room for.
inline constexpr long kDescriptorsPerGame = 4;

// The connections a gateway allowed open_files descriptors may hold, with room for every one of
// them to become a game: past that, a game's start or an accept would fail for want of one.
int connectionsWithin(long open_files);

class Admission;

// A connection or a game counted for its client address until this goes. Moved, never copied: a
// copy would give the count back twice.
class Counted {
 public:
  Counted(Counted&& other) noexcept;
  Counted& operator=(Counted&& other) noexcept;
  Counted(const Counted&) = delete;
  ~Counted();
  const std::string& address() const { return address_; }

 private:
  friend class Admission;
  using GiveBack = void (Admission::*)(const std::string&);
  Counted(Admission& admission, GiveBack give_back, std::string address);
  void giveBack();

  Admission* admission_;  // null once moved from
  GiveBack give_back_;
  std::string address_;
};

// The limits. Connections count against max_connections in all, which every one of them may take
// up as a game; one address may hold at most its games plus kSpareConnections, and never more
// than half of max_connections, so that one address alone always leaves room for others.
struct AdmissionLimits {
  int max_games;
  int max_per_address;
  int max_connections;
};

class Admission {
 public:
  // Told of every refusal: the address refused, and which limit it met ("server full").
  using Refused = std::function<void(const std::string& address, std::string_view limit)>;

  explicit Admission(AdmissionLimits limits, Refused refused = {});

  // Counts a new connection from address while the count lives; or, past a limit, says which. A
  // trusted proxy's connections (proxy) are many players': they count among the connections in
  // all, and are no one address's share.
  Result<Counted> connect(const std::string& address, bool proxy = false);
  // Counts a game for address while the count lives; or, past a limit, says why not, for the
  // player to read.
  Result<Counted> admit(const std::string& address);

  int games() const { return games_; }
  int connections() const { return connections_; }

 private:
  void disconnect(const std::string& address);
  void disconnectProxy(const std::string& address);
  void release(const std::string& address);
  void refuse(const std::string& address, std::string_view limit) const;

  AdmissionLimits limits_;
  int connections_per_address_;
  int games_ = 0;
  int connections_ = 0;
  std::unordered_map<std::string, int> games_of_;
  std::unordered_map<std::string, int> connections_of_;
  Refused refused_;
};
