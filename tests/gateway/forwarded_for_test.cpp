// Who a player is behind a proxy: which X-Forwarded-For is believed, how far, and what an element
// must look like.
#include <gtest/gtest.h>

#include <boost/asio/ip/address.hpp>

#include "admission.hpp"
#include "forwarded_for.hpp"
#include "options.hpp"

namespace {

using boost::asio::ip::make_address;

TrustedProxies proxies(std::initializer_list<const char*> texts) {
  TrustedProxies trusted;
  for (const char* text : texts) EXPECT_TRUE(trusted.add(text)) << text;
  return trusted;
}

TEST(TrustedProxies, AddressesAndNetworksOfBothFamilies) {
  const TrustedProxies trusted = proxies({"10.0.0.0/8", "192.0.2.7", "fd00::/8", "172.16.5.9/12"});
  const std::pair<const char*, bool> cases[] = {
      {"10.0.0.0", true},         {"10.255.255.255", true}, {"11.0.0.0", false},
      {"9.255.255.255", false},   {"192.0.2.7", true},      {"192.0.2.8", false},
      {"fd12::1", true},          {"fe00::1", false},       {"::ffff:10.1.2.3", true},
      {"::ffff:11.1.2.3", false}, {"172.31.0.1", true},     {"172.32.0.1", false},
      {"::a00:1", false},  // IPv4's 10.0.0.1 in IPv6's old compatible form is another address
  };
  for (const auto& [address, inside] : cases)
    EXPECT_EQ(trusted.contains(make_address(address)), inside) << address;
  EXPECT_TRUE(TrustedProxies().empty());
  EXPECT_FALSE(trusted.empty());
  const TrustedProxies everyone = proxies({"0.0.0.0/0"});
  EXPECT_TRUE(everyone.contains(make_address("203.0.113.1")));
  EXPECT_FALSE(everyone.contains(make_address("2001:db8::1")));
}

TEST(TrustedProxies, RefusesAnythingButAnAddressAndAPrefixInRange) {
  for (const char* wrong :
       {"", "/8", "10.0.0.0/", "10.0.0.0/33", "10.0.0.0/8x", "10.0.0.0/+8", "10.0.0.0 /8",
        "10.0.0.0/8/8", "fd00::/129", "example.org", "10.0.0", "fe80::1%1", "[fd00::]/8"}) {
    TrustedProxies trusted;
    EXPECT_FALSE(trusted.add(wrong)) << wrong;
    EXPECT_TRUE(trusted.empty()) << wrong;
  }
}

TEST(ForwardedAddress, OnlyABareAddress) {
  const std::pair<const char*, const char*> good[] = {
      {"198.51.100.7", "198.51.100.7"},
      {"  198.51.100.7\t", "198.51.100.7"},
      {"2001:db8::1", "2001:db8::1"},
      {"2001:DB8:0:0::1", "2001:db8::1"},
      {"::ffff:198.51.100.7", "198.51.100.7"},
      {"ffff:ffff:ffff:ffff:ffff:ffff:255.255.255.255", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"},
  };
  for (const auto& [element, address] : good) {
    const auto parsed = forwardedAddress(element);
    ASSERT_TRUE(parsed) << element;
    EXPECT_EQ(parsed->to_string(), address) << element;
  }
  for (const char* wrong :
       {"", "  ", "unknown", "198.51.100.7:4711", "[2001:db8::1]", "[2001:db8::1]:443",
        "fe80::1%eth0", "fe80::1%1", "198.51.100", "256.1.1.1", "198.51.100.07", "example.org",
        "198.51.100.7 198.51.100.8", "_hidden", "0x7f.0.0.1",
        "ffff:ffff:ffff:ffff:ffff:ffff:255.255.255.2555"}) {
    EXPECT_FALSE(forwardedAddress(wrong)) << wrong;
  }
}

struct ClientCase {
  const char* peer;
  std::vector<std::string_view> forwarded_for;
  const char* client;
  const char* why;
};

TEST(ClientAddress, BelievedFromTrustedProxiesOnlyAndOnlyAsFarAsTheyWrote) {
  // An Ingress at 10.1.2.3 and a load balancer at 10.9.9.9 in front of it, both in 10.0.0.0/8.
  const TrustedProxies trusted = proxies({"10.0.0.0/8", "fd00::/8"});
  const ClientCase cases[] = {
      {"203.0.113.5", {"198.51.100.1"}, "203.0.113.5", "a client naming another address directly"},
      {"203.0.113.5", {}, "203.0.113.5", "a client without the header"},
      {"10.1.2.3", {}, "10.1.2.3", "the proxy itself, without the header"},
      {"10.1.2.3", {"198.51.100.9"}, "198.51.100.9", "the player the proxy names"},
      {"10.1.2.3",
       {"1.1.1.1, 198.51.100.9"},
       "198.51.100.9",
       "what the player wrote, left of what the proxy appended"},
      {"10.1.2.3",
       {"10.5.5.5, 198.51.100.9"},
       "198.51.100.9",
       "a trusted address the player wrote, left of what the proxy appended"},
      {"10.1.2.3", {"198.51.100.9, 10.9.9.9"}, "198.51.100.9", "through two trusted proxies"},
      {"10.1.2.3", {"10.9.9.9, 10.5.5.5"}, "10.9.9.9", "trusted all the way: the leftmost"},
      {"10.1.2.3", {"198.51.100.9, unknown"}, "10.1.2.3", "the proxy wrote no address"},
      {"10.1.2.3", {"198.51.100.9:4711"}, "10.1.2.3", "an address with a port"},
      {"10.1.2.3", {"junk, 10.9.9.9"}, "10.9.9.9", "the nearest proxy, left of it no address"},
      {"10.1.2.3", {"198.51.100.1", "198.51.100.2"}, "198.51.100.2", "the last field first"},
      {"10.1.2.3", {"198.51.100.1", "10.9.9.9"}, "198.51.100.1", "a second field of a proxy"},
      {"10.1.2.3", {"198.51.100.1, ,", ""}, "198.51.100.1", "empty elements skipped"},
      {"10.1.2.3", {"", " "}, "10.1.2.3", "only empty elements"},
      {"::ffff:10.1.2.3", {"198.51.100.9"}, "198.51.100.9", "the proxy seen through IPv6"},
      {"fd00::5", {"2001:db8::7"}, "2001:db8::7", "an IPv6 proxy and player"},
      {"fd00::5", {"::ffff:198.51.100.9"}, "198.51.100.9", "an IPv4 player written as IPv6"},
      {"::ffff:203.0.113.5", {"198.51.100.1"}, "203.0.113.5", "an IPv4 client through IPv6"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(clientAddress(make_address(c.peer), c.forwarded_for, trusted).to_string(), c.client)
        << c.why;
  }
}

TEST(TrustedProxies, FromTheCommandLineRepeatedOrRefusedInOneLine) {
  const auto s = parseOptions(
      {"--trusted-proxy", "10.0.0.0/8", "--trusted-proxy", "fd00::/8", "--", "/bin/true"}, "web");
  ASSERT_TRUE(s) << s.why();
  EXPECT_TRUE(s->trusted_proxies.contains(make_address("10.1.2.3")));
  EXPECT_TRUE(s->trusted_proxies.contains(make_address("fd00::1")));
  EXPECT_FALSE(s->trusted_proxies.contains(make_address("192.0.2.1")));
  const auto none = parseOptions({"--", "/bin/true"}, "web");
  ASSERT_TRUE(none) << none.why();
  EXPECT_TRUE(none->trusted_proxies.empty());
  const auto wrong = parseOptions({"--trusted-proxy", "10.0.0.0/33", "--", "/bin/true"}, "web");
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.why(), "--trusted-proxy wants ADDRESS or ADDRESS/PREFIX, not '10.0.0.0/33'");
  const auto control = parseOptions({"--trusted-proxy", "10.0.0.1\n", "--", "/bin/true"}, "web");
  ASSERT_FALSE(control);
  EXPECT_EQ(control.why(), "--trusted-proxy wants ADDRESS or ADDRESS/PREFIX, not '10.0.0.1\\x0a'");
}

TEST(Admission, ATrustedProxysConnectionsCountInAllButAsNoOneAddresssShare) {
  Admission admission({100, 2, 40});  // an address's share: 2 games and 16 more, 18
  std::vector<Counted> held;
  for (int k = 0; k < 30; ++k) {
    auto connection = admission.connect("10.1.2.3", true);
    ASSERT_TRUE(connection) << k;
    held.push_back(std::move(*connection));
  }
  auto own = admission.connect("10.1.2.3");
  EXPECT_TRUE(own) << "the proxy's address as a client of its own keeps its share";
  for (int k = 0; k < 9; ++k) held.push_back(std::move(*admission.connect("10.1.2.3", true)));
  EXPECT_EQ(admission.connections(), 40);
  const auto past = admission.connect("10.1.2.3", true);
  ASSERT_FALSE(past);
  EXPECT_EQ(past.why(), "connections in all");
  held.clear();
  EXPECT_EQ(admission.connections(), 1);
}

TEST(ClientAddress, NoTrustedProxyBelievesNoHeader) {
  EXPECT_EQ(clientAddress(make_address("10.1.2.3"), {"198.51.100.9"}, TrustedProxies()).to_string(),
            "10.1.2.3");
}

}  // namespace
