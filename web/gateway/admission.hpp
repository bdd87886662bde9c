// Who may hold a connection and who may start a game: counts per client address, and a refusal,
// for the player to read, past the limits.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <unordered_map>

// Connections one address may hold beyond its games, for the page's files and sockets opening.
inline constexpr int kSpareConnections = 16;

class Admission {
 public:
  Admission(int max_games, int max_per_address)
      : max_games_(max_games), max_per_address_(max_per_address) {}

  // Counts a new connection from address, or says no when it holds too many already.
  bool connect(const std::string& address);
  void disconnect(const std::string& address);

  // Counts a game for address; or, past a limit, says why not.
  std::optional<std::string> admit(const std::string& address);
  void release(const std::string& address);

  int games() const { return games_; }
  // The refusals since the last call, summed up for the log ("2 server full"); empty when none.
  std::string takeRefusals();

 private:
  int max_games_;
  int max_per_address_;
  int games_ = 0;
  std::unordered_map<std::string, int> games_of_;
  std::unordered_map<std::string, int> connections_of_;
  std::map<std::string, int> refused_;
};
