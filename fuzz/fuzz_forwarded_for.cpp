// Any bytes as the X-Forwarded-For fields of a request, one field a line, and the first byte as
// which peer sent them: the gateway's answer to who the player is. From a peer that is not a
// trusted proxy it is that peer, whatever the fields say; from a trusted proxy it is the peer or an
// address written in the fields, and an address that is not a trusted proxy only where every
// element right of it was one.
#include <algorithm>
#include <boost/asio/ip/address.hpp>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "forwarded_for.hpp"
#include "fuzz_check.hpp"

namespace {

const TrustedProxies& trusted() {
  static const TrustedProxies proxies = [] {
    TrustedProxies p;
    check(static_cast<bool>(p.add("10.0.0.0/8")) && static_cast<bool>(p.add("fd00::/8")),
          "the trusted proxies are taken");
    return p;
  }();
  return proxies;
}

std::vector<std::string_view> fieldsOf(std::string_view text) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    fields.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return fields;
}

// Every address the fields hold, as elements, in order.
std::vector<boost::asio::ip::address> addressesIn(const std::vector<std::string_view>& fields) {
  std::vector<boost::asio::ip::address> found;
  for (std::string_view field : fields) {
    for (std::size_t start = 0; start <= field.size();) {
      const std::size_t end = std::min(field.find(',', start), field.size());
      if (auto a = forwardedAddress(field.substr(start, end - start))) found.push_back(*a);
      start = end + 1;
    }
  }
  return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const char* const peers[] = {"10.1.2.3", "203.0.113.5", "fd00::5", "::ffff:10.1.2.3"};
  const auto peer = boost::asio::ip::make_address(peers[data[0] % 4]);
  const auto fields = fieldsOf({reinterpret_cast<const char*>(data) + 1, size - 1});
  const auto client = clientAddress(peer, fields, trusted());
  if (!trusted().contains(peer)) {
    check(client == peer, "an untrusted peer is its own client");
    return 0;
  }
  if (client.to_string() == "10.1.2.3" || client == peer) return 0;
  const auto written = addressesIn(fields);
  check(std::find(written.begin(), written.end(), client) != written.end(),
        "the client is an address the fields hold");
  // Right of the client's last place, every address written is a trusted proxy.
  const auto last = std::find(written.rbegin(), written.rend(), client);
  for (auto a = written.rbegin(); a != last; ++a)
    check(trusted().contains(*a), "only trusted proxies right of the client");
  return 0;
}
