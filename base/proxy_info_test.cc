#include "base/proxy_info.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/proxy_type.h"

namespace talk_base {
namespace {

std::string ReadBack(const CryptString &secret) {
  std::string text(secret.GetLength() + 1, 'x');
  secret.CopyTo(&text[0], true);
  EXPECT_EQ('\0', text.back());
  text.pop_back();
  return text;
}

TEST(ProxyInfoTest, KindFromProxyType) {
  struct Case {
    int type;
    ProxyKind kind;
  } cases[] = {
      {0, ProxyKind::None},   {1, ProxyKind::Https}, {2, ProxyKind::Https}, {3, ProxyKind::Socks5},
      {4, ProxyKind::Socks5}, {5, ProxyKind::None},  {7, ProxyKind::None},  {-1, ProxyKind::None},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.kind, ProxyKindFromProxyType(c.type)) << c.type;
  }
}

TEST(ProxyInfoTest, CopyHoldsItsOwnPassword) {
  auto source = std::make_unique<ProxyInfo>();
  source->type = ProxyKind::Socks5;
  source->address = SocketAddress("proxy.example", 1080);
  source->username = "user";
  source->password = CryptString(InsecureCryptStringImpl("s3cret"));

  ProxyInfo copy;
  copy = *source;
  copy = copy;
  source.reset();
  EXPECT_EQ(ProxyKind::Socks5, copy.type);
  EXPECT_EQ("proxy.example:1080", copy.address.ToString());
  EXPECT_EQ("user", copy.username);
  EXPECT_EQ("s3cret", ReadBack(copy.password));

  std::vector<unsigned char> raw = {1, 2, 3};
  copy.password.CopyRawTo(&raw);
  EXPECT_EQ(std::vector<unsigned char>({'s', '3', 'c', 'r', 'e', 't'}), raw);
  EXPECT_EQ("s3cret", copy.password.UrlEncode());

  copy.password.Clear();
  EXPECT_EQ("", ReadBack(copy.password));
  copy.password.CopyRawTo(&raw);
  EXPECT_TRUE(raw.empty());
}

TEST(ProxyInfoTest, DefaultsToDirect) {
  ProxyInfo info;
  EXPECT_EQ(ProxyKind::None, info.type);
  EXPECT_TRUE(info.address.IsNil());
  EXPECT_FALSE(info.autodetect);
  EXPECT_EQ(0u, info.password.GetLength());
}

} // namespace
} // namespace talk_base
