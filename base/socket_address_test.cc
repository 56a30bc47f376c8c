/*
 * Checks address parsing, printing, conversion, classification, comparison and lookup, mostly
 * through tables of inputs with their expected results. Several tests start from an address that
 * already holds other values, to show which fields a call replaces and which it leaves alone. The
 * local address and lookup tests depend on the machine: they need a loopback address and a
 * resolvable localhost.
 */
#include "base/socket_address.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace talk_base {
namespace {

TEST(SocketAddressTest, ConstructionFromHostText) {
  struct Case {
    const char *host;
    int port;
    uint32_t ip;
    bool unresolved;
    const char *text;
  } cases[] = {
      {"1.2.3.4", 80, 0x01020304, false, "1.2.3.4:80"},
      {"example.invalid", 443, 0, true, "example.invalid:443"},
      {"255.255.255.255", 1, 0xFFFFFFFF, false, "255.255.255.255:1"},
      {"", 0, 0, false, "0.0.0.0:0"},
      {"10.0.0.1", 70000, 0x0A000001, false, "10.0.0.1:4464"},
  };
  for (const Case &c : cases) {
    SocketAddress address(c.host, c.port);
    EXPECT_EQ(c.host, address.hostname()) << c.host;
    EXPECT_EQ(c.ip, address.ip()) << c.host;
    EXPECT_EQ(c.unresolved, address.IsUnresolved()) << c.host;
    EXPECT_EQ(c.ip == 0, address.IsAny()) << c.host;
    EXPECT_EQ(c.text, address.ToString()) << c.host;
    EXPECT_EQ(-1, address.extra_id()) << c.host;
  }
}

TEST(SocketAddressTest, StringToIP) {
  struct Case {
    const char *text;
    uint32_t ip;
  } cases[] = {
      {"255.255.255.255", 0xFFFFFFFF},
      {"0.0.0.0", 0},
      {"127.0.0.1", 0x7F000001},
      {"192.168.1.20", 0xC0A80114},
      {"not an address", 0},
      {"1.2.3.256", 0},
      {"", 0},
      {"1.2.3.4.5", 0},
  };
  // Text that is no address gives 0, whether it is a word, has a part above 255 or has five parts.
  for (const Case &c : cases) {
    EXPECT_EQ(c.ip, SocketAddress::StringToIP(c.text)) << c.text;
  }
  EXPECT_EQ("192.168.1.20", SocketAddress::IPToString(0xC0A80114));
}

TEST(SocketAddressTest, FromString) {
  struct Case {
    const char *text;
    bool ok;
    const char *host;
    int port;
  } cases[] = {
      {"no colon here", false, "old", 9},
      {"1.2.3.4:", true, "1.2.3.4", 0},
      {"host:5060", true, "host", 5060},
      {"host:80abc", true, "host", 80},
      {"host:65537", true, "host", 1},
      {":7", true, "", 7},
      {"a:1:2", true, "a", 1},
  };
  for (const Case &c : cases) {
    // The old values show what a failed parse leaves: without a colon both "old" and 9 remain.
    SocketAddress address("old", 9);
    address.SetExtraId(5);
    // Only the first colon splits, so "a:1:2" gives host a, and the second colon ends the digits
    // at port 1.
    EXPECT_EQ(c.ok, address.FromString(c.text)) << c.text;
    EXPECT_EQ(c.host, address.hostname()) << c.text;
    EXPECT_EQ(c.port, address.port()) << c.text;
    // The extra identifier survives both success and failure.
    EXPECT_EQ(5, address.extra_id()) << c.text;
  }
}

TEST(SocketAddressTest, SockAddrRoundTrip) {
  SocketAddress address("10.1.2.3", 3478);
  sockaddr_in record;
  address.ToSockAddr(&record);
  EXPECT_EQ(AF_INET, record.sin_family);
  EXPECT_EQ(htons(3478), record.sin_port);
  EXPECT_EQ(htonl(0x0A010203), record.sin_addr.s_addr);

  // Starts with a name, to show that reading a sockaddr_in removes it.
  SocketAddress back("stale", 1);
  back.SetExtraId(3);
  ASSERT_TRUE(back.FromSockAddr(record));
  EXPECT_EQ("", back.hostname());
  EXPECT_EQ(0x0A010203u, back.ip());
  EXPECT_EQ(3478, back.port());
  EXPECT_EQ(3, back.extra_id());

  // Only the family changes, so the refusal can come from nothing else, and the ip read before
  // must remain.
  record.sin_family = AF_INET6;
  EXPECT_FALSE(back.FromSockAddr(record));
  EXPECT_EQ(0x0A010203u, back.ip());

  SocketAddress().ToSockAddr(&record);
  EXPECT_EQ(INADDR_ANY, record.sin_addr.s_addr);
}

TEST(SocketAddressTest, Classification) {
  struct Case {
    const char *host;
    bool loopback;
    bool is_private;
  } cases[] = {
      {"127.0.0.1", true, true},       {"127.255.0.9", true, true},  {"LocalHost", true, false},
      {"10.9.8.7", false, true},       {"172.15.0.1", false, false}, {"172.16.0.1", false, true},
      {"172.31.255.255", false, true}, {"172.32.0.1", false, false}, {"192.168.0.1", false, true},
      {"192.169.0.1", false, false},   {"169.254.3.3", false, true}, {"8.8.8.8", false, false},
  };
  for (const Case &c : cases) {
    SocketAddress address(c.host, 1);
    EXPECT_EQ(c.loopback, address.IsLoopbackIP()) << c.host;
    EXPECT_EQ(c.is_private, address.IsPrivateIP()) << c.host;
  }
  EXPECT_TRUE(SocketAddress().IsNil());
  EXPECT_FALSE(SocketAddress("h", 0).IsNil());
  EXPECT_TRUE(SocketAddress(1, 1).IsComplete());
  EXPECT_FALSE(SocketAddress(1, 0).IsComplete());
  EXPECT_FALSE(SocketAddress("h", 1).IsComplete());
}

TEST(SocketAddressTest, LocalAddresses) {
  EXPECT_TRUE(SocketAddress("127.0.0.1", 1).IsLocalIP());
  std::vector<uint32_t> ips = SocketAddress::GetLocalIPs();
  // Holds only if an interface that is up, or the host name lookup, supplies 127.0.0.1.
  EXPECT_NE(ips.end(), std::find(ips.begin(), ips.end(), 0x7F000001u));
  for (uint32_t ip : ips) {
    // IsLocalIP collects the list again, so the interfaces must not change while the loop runs.
    EXPECT_TRUE(SocketAddress(ip, 1).IsLocalIP()) << SocketAddress::IPToString(ip);
  }
  EXPECT_FALSE(SocketAddress("192.0.2.1", 1).IsLocalIP()); // TEST-NET-1, RFC 5737
  std::string hostname = SocketAddress::GetHostname();
  // A host name that is itself a dotted address would be compared by number, not by name, so it is
  // left out.
  if (!hostname.empty() && SocketAddress::StringToIP(hostname) == 0) {
    EXPECT_TRUE(SocketAddress(hostname, 1).IsLocalIP());
  }
  // Neither a name nor a number: this must not match even if the system's host name is empty.
  EXPECT_FALSE(SocketAddress("", 1).IsLocalIP());
}

TEST(SocketAddressTest, EqualityAndOrdering) {
  SocketAddress a("1.2.3.4", 80);
  SocketAddress b(0x01020304, 80);
  EXPECT_EQ(a, b); // the host name does not count once there is an ip
  SocketAddress c = b;
  c.SetExtraId(7);
  EXPECT_NE(b, c);
  // Neither is less than the other although they are unequal: ordering ignores the extra
  // identifier.
  EXPECT_FALSE(b < c);
  EXPECT_FALSE(c < b);
  EXPECT_NE(SocketAddress("x", 1), SocketAddress("y", 1));
  EXPECT_EQ(SocketAddress("x", 1), SocketAddress("x", 1));

  std::set<SocketAddress> sorted = {SocketAddress(0x02000000, 1), SocketAddress(0x01000000, 9),
                                    SocketAddress("b", 5), SocketAddress("a", 5),
                                    SocketAddress(0x01000000, 2)};
  std::vector<std::string> order;
  for (const SocketAddress &address : sorted) {
    order.push_back(address.ToString());
  }
  // Both names have ip 0 and so come first, sorted by name; the rest sort by ip and, for the two
  // equal ones, by port 2 before 9.
  EXPECT_EQ((std::vector<std::string>{"a:5", "b:5", "1.0.0.0:2", "1.0.0.0:9", "2.0.0.0:1"}), order);

  SocketAddress cleared = c;
  cleared.Clear();
  EXPECT_TRUE(cleared.IsNil());
  // Clear resets the extra identifier too, unlike the setters and parsers.
  EXPECT_EQ(-1, cleared.extra_id());
}

TEST(SocketAddressTest, ResolveIP) {
  struct Case {
    const char *host;
    bool resolved;
    bool error_set;
  } cases[] = {
      {"localhost", true, false},
      {"no-such-host.invalid", false, true},
  };
  for (const Case &c : cases) {
    SocketAddress address(c.host, 1);
    // Starts at -1 so that an untouched error can be told from the 0 of a successful lookup.
    int error = -1;
    EXPECT_EQ(c.resolved, address.ResolveIP(false, &error)) << c.host;
    EXPECT_EQ(c.error_set, error != 0) << c.host;
    // Resolving fills in the ip but keeps the name, so the address can be looked up again.
    EXPECT_EQ(c.host, address.hostname()) << c.host;
    if (c.resolved) {
      // The ip is set by now, so this tests the number found and no longer the name.
      EXPECT_TRUE(address.IsLoopbackIP()) << c.host;
    }
  }
  SocketAddress literal("1.2.3.4", 1);
  int error = -1;
  EXPECT_TRUE(literal.ResolveIP(false, &error));
  EXPECT_EQ(-1, error); // nothing to look up: the error is left alone
}

} // namespace
} // namespace talk_base
