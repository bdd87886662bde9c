#include "client_address.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <cstring>
#include <string_view>

#include "whole_number.hpp"

namespace {

// The usual text of an IPv4 address, or of an IPv6 one that is not an IPv4 address in disguise.
std::string textOf(const in6_addr& address) {
  char text[INET6_ADDRSTRLEN];
  if (IN6_IS_ADDR_V4MAPPED(&address))
    return inet_ntop(AF_INET, &address.s6_addr[12], text, sizeof text);
  return inet_ntop(AF_INET6, &address, text, sizeof text);
}

std::string textOf(const in_addr& address) {
  char text[INET_ADDRSTRLEN];
  return inet_ntop(AF_INET, &address, text, sizeof text);
}

std::string addressFrom(std::string_view given) {
  if (given.size() >= 2 && given.front() == '[' && given.back() == ']')
    given = given.substr(1, given.size() - 2);
  // inet_pton reads a C string: a value cut at an inner zero byte would pass for the part before.
  if (given.size() >= INET6_ADDRSTRLEN) return "unknown";
  const std::string text(given);
  in_addr v4{};
  in6_addr v6{};
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return textOf(v4);
  if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) return textOf(v6);
  return "unknown";
}

std::string portFrom(const char* given) {
  if (given == nullptr) return "unknown";
  const auto port = wholeNumber(given, 1, 65535);
  return port ? std::to_string(*port) : "unknown";
}

// The peer of a connected IPv4 or IPv6 socket, or nothing (an empty address).
ClientAddress peerOf(int fd) {
  sockaddr_storage peer{};
  socklen_t size = sizeof peer;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0) return {"", ""};
  if (peer.ss_family == AF_INET) {
    sockaddr_in v4{};
    std::memcpy(&v4, &peer, sizeof v4);
    return {textOf(v4.sin_addr), std::to_string(ntohs(v4.sin_port))};
  }
  if (peer.ss_family == AF_INET6) {
    sockaddr_in6 v6{};
    std::memcpy(&v6, &peer, sizeof v6);
    return {textOf(v6.sin6_addr), std::to_string(ntohs(v6.sin6_port))};
  }
  return {"", ""};
}

}  // namespace

ClientAddress clientAddress(int fd, const EnvironmentFn& environment) {
  if (ClientAddress peer = peerOf(fd); !peer.address.empty()) return peer;
  constexpr std::array<std::pair<const char*, const char*>, 4> ENGINES{{
      {"TRAPWALK_CLIENT_ADDR", "TRAPWALK_CLIENT_PORT"},
      {"TCPREMOTEIP", "TCPREMOTEPORT"},
      {"REMOTE_ADDR", "REMOTE_PORT"},
      {"SOCAT_PEERADDR", "SOCAT_PEERPORT"},
  }};
  for (const auto& [address, port] : ENGINES)
    if (const char* given = environment(address); given != nullptr)
      return {addressFrom(given), portFrom(environment(port))};
  return {};
}
