/*
 * Checks the proxy record field by field: kind, auto-detection, address and credentials.
 */
#include "libvoip/voip2/proxy_settings.h"

#include <gtest/gtest.h>

#include <vector>

namespace voip2 {
namespace {

// Copies the password out as raw bytes and rebuilds a string, so that the tests can compare it
// with a literal.
std::string Password(const talk_base::ProxyInfo &info) {
  std::vector<unsigned char> raw;
  info.password.CopyRawTo(&raw);
  return std::string(raw.begin(), raw.end());
}

// Types 1 and 2 share Https, and 3 and 4 share Socks5. The values -1, 5 and 100 lie outside that
// range and must give None, not a neighbouring kind.
TEST(ProxySettingsTest, PageKindsBecomeTransportKinds) {
  const struct {
    int type;
    talk_base::ProxyKind kind;
  } cases[] = {
      {-1, talk_base::ProxyKind::None},  {0, talk_base::ProxyKind::None},
      {1, talk_base::ProxyKind::Https},  {2, talk_base::ProxyKind::Https},
      {3, talk_base::ProxyKind::Socks5}, {4, talk_base::ProxyKind::Socks5},
      {5, talk_base::ProxyKind::None},   {100, talk_base::ProxyKind::None},
  };
  for (const auto &c : cases) {
    const talk_base::ProxyInfo info = MakeProxyInfo(c.type, "proxy.example:3128", "", "");
    EXPECT_EQ(info.type, c.kind) << "page kind " << c.type;
    EXPECT_TRUE(info.autodetect) << "page kind " << c.type;
  }
}

TEST(ProxySettingsTest, AddressUserAndPasswordAreCarried) {
  const talk_base::ProxyInfo info = MakeProxyInfo(4, "10.1.2.3:1080", "alice", "s3cret");
  // The first octet is the highest byte: 10, 1, 2, 3 become 0x0A, 0x01, 0x02, 0x03.
  EXPECT_EQ(info.address.ip(), 0x0A010203u);
  EXPECT_EQ(info.address.port(), 1080);
  EXPECT_EQ(info.username, "alice");
  EXPECT_EQ(Password(info), "s3cret");

  // A copy of the record has a password of its own.
  talk_base::ProxyInfo copy = info;
  EXPECT_EQ(Password(copy), "s3cret");
}

// None of the three texts has a port, so none may leave a half-filled address behind.
TEST(ProxySettingsTest, AddressWithoutPortStaysEmpty) {
  for (const char *address : {"", "proxy.example", "no port here"}) {
    const talk_base::ProxyInfo info = MakeProxyInfo(1, address, "", "");
    EXPECT_TRUE(info.address.IsNil()) << '"' << address << '"';
    EXPECT_EQ(Password(info), "") << '"' << address << '"';
  }
}

} // namespace
} // namespace voip2
