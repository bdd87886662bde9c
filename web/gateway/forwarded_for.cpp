#include "forwarded_for.hpp"

#include <string>

#include "whole_number.hpp"

namespace asio = boost::asio;
using asio::ip::address;

namespace {

// The longest text of an address: IPv6 with an IPv4 tail, ffff:ffff:ffff:ffff:ffff:ffff:1.2.3.4.
constexpr std::size_t kMaxAddressText = 45;

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// An IPv4 client on a socket that takes IPv6 too is seen as ::ffff:a.b.c.d: the same client.
address unmapped(const address& a) {
  if (a.is_v6() && a.to_v6().is_v4_mapped())
    return asio::ip::make_address_v4(asio::ip::v4_mapped, a.to_v6());
  return a;
}

// Only the characters an address is written with: no zone (%), port, brackets or name.
std::optional<address> bareAddress(std::string_view text) {
  if (text.empty() || text.size() > kMaxAddressText ||
      text.find_first_not_of("0123456789abcdefABCDEF:.") != std::string_view::npos)
    return std::nullopt;
  boost::system::error_code error;
  const address parsed = asio::ip::make_address(std::string(text), error);
  if (error) return std::nullopt;
  return unmapped(parsed);
}

}  // namespace

bool TrustedProxies::add(std::string_view text) {
  const auto slash = text.find('/');
  const auto network = bareAddress(text.substr(0, slash));
  if (!network) return false;
  const int most = network->is_v4() ? 32 : 128;
  std::int64_t prefix = most;
  if (slash != std::string_view::npos) {
    const Result<std::int64_t> given = wholeNumber(text.substr(slash + 1), 0, most);
    if (!given) return false;
    prefix = *given;
  }
  const auto length = static_cast<unsigned short>(prefix);
  if (network->is_v4()) {
    v4_.push_back(asio::ip::network_v4(network->to_v4(), length).canonical());
  } else {
    v6_.push_back(asio::ip::network_v6(network->to_v6(), length).canonical());
  }
  return true;
}

bool TrustedProxies::contains(const address& raw) const {
  const address a = unmapped(raw);
  if (a.is_v4()) {
    for (const auto& network : v4_)
      if (asio::ip::network_v4(a.to_v4(), network.prefix_length()).canonical() == network)
        return true;
    return false;
  }
  for (const auto& network : v6_)
    if (asio::ip::network_v6(a.to_v6(), network.prefix_length()).canonical() == network)
      return true;
  return false;
}

std::optional<address> forwardedAddress(std::string_view element) {
  return bareAddress(trimmed(element));
}

address clientAddress(const address& peer, const std::vector<std::string_view>& forwarded_for,
                      const TrustedProxies& trusted) {
  address client = unmapped(peer);
  if (!trusted.contains(client)) return client;
  // From the last field's last element leftwards; empty elements (a list may hold them) are
  // skipped.
  for (auto field = forwarded_for.rbegin(); field != forwarded_for.rend(); ++field) {
    std::string_view rest = *field;
    for (bool more = true; more;) {
      const auto comma = rest.rfind(',');
      more = comma != std::string_view::npos;
      const std::string_view element = more ? rest.substr(comma + 1) : rest;
      rest = rest.substr(0, more ? comma : 0);
      if (trimmed(element).empty()) continue;
      const auto named = forwardedAddress(element);
      if (!named) return client;
      client = *named;
      if (!trusted.contains(client)) return client;
    }
  }
  return client;
}
