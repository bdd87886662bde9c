// Who a player is behind a proxy. A proxy in front of the gateway (an Ingress, say) connects on
// every player's behalf and names the player in X-Forwarded-For, appending the address it took the
// connection from to whatever the header held. Anyone can write that header, so it is believed
// only from the proxies the gateway is told to trust, and only as far as they wrote it: from the
// right, up to the first address that is not itself a trusted proxy.
#pragma once

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/network_v4.hpp>
#include <boost/asio/ip/network_v6.hpp>
#include <optional>
#include <string_view>
#include <vector>

// The addresses whose X-Forwarded-For is believed.
class TrustedProxies {
 public:
  // Adds ADDRESS or ADDRESS/PREFIX, IPv4 or IPv6 (10.0.0.0/8, fd00::/8, 192.0.2.7); false, and
  // nothing added, for any other text.
  bool add(std::string_view text);
  bool contains(const boost::asio::ip::address& address) const;
  bool empty() const { return v4_.empty() && v6_.empty(); }

 private:
  std::vector<boost::asio::ip::network_v4> v4_;
  std::vector<boost::asio::ip::network_v6> v6_;
};

// One element of X-Forwarded-For as an address, or nothing: a bare IPv4 or IPv6 address only, no
// port, no brackets, no zone, no name, at most 45 characters, blanks around it allowed. An IPv4
// address written as IPv6 (::ffff:192.0.2.7) is the IPv4 address.
std::optional<boost::asio::ip::address> forwardedAddress(std::string_view element);

// The address a request comes from. The peer, unless the peer is a trusted proxy; then the
// X-Forwarded-For fields (each header as it came, in order), read from the right: the first
// address that is not a trusted proxy. Where they hold none (no header, or every address a
// trusted proxy), the leftmost address read; where an element is not an address, what lies left
// of it cannot be told from a forgery, and the trusted proxy to its right is the answer.
boost::asio::ip::address clientAddress(const boost::asio::ip::address& peer,
                                       const std::vector<std::string_view>& forwarded_for,
                                       const TrustedProxies& trusted);
