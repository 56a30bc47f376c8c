#include "base/md5.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "base/text_encoding.h"

namespace talk_base {
namespace {

struct DigestCase {
  std::string text;
  const char *hex;
};

// RFC 1321, appendix A.5, and lengths around the 56-byte padding boundary.
const DigestCase kDigestCases[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
    {std::string(55, 'x'), "04364420e25c512fd958a70738aa8f72"},
    {std::string(56, 'x'), "668a72d5ba17f08e62dabcafad6db14b"},
    {std::string(57, 'x'), "693037871c4a9d3d8685018905cb530a"},
    {std::string(63, 'x'), "7dc2ca208106a2f703567bdff99d8981"},
    {std::string(64, 'x'), "c1bb4f81d892b2d57947682aeb252456"},
    {std::string(65, 'x'), "1bc932052302d074bdec39795fe00cf6"},
    {std::string(128, 'x'), "d69cb61a6ee87200676eb0d4b90edbcb"},
    {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
};

TEST(MD5Test, DigestsTheReferenceTexts) {
  for (const DigestCase &c : kDigestCases)
    EXPECT_EQ(c.hex, MD5Hex(c.text)) << c.text.size() << " bytes: " << c.text.substr(0, 20);
}

// The digest does not depend on how the input is cut into updates.
TEST(MD5Test, PiecewiseUpdatesGiveTheSameDigest) {
  for (const DigestCase &c : kDigestCases) {
    for (size_t piece : {1, 3, 63, 64, 65, 1000}) {
      MD5Context context;
      MD5Init(&context);
      for (size_t at = 0; at < c.text.size(); at += piece) {
        size_t n = std::min(piece, c.text.size() - at);
        MD5Update(&context, c.text.data() + at, static_cast<uint32_t>(n));
      }
      uint8_t digest[kMD5DigestLength];
      MD5Final(digest, &context);
      EXPECT_EQ(c.hex, hex_encode(reinterpret_cast<const char *>(digest), sizeof(digest)))
          << c.text.size() << " bytes in pieces of " << piece;
    }
  }
}

TEST(MD5Test, FinalWipesTheContext) {
  MD5Context context;
  MD5Init(&context);
  MD5Update(&context, "secret", 6);
  uint8_t digest[kMD5DigestLength];
  MD5Final(digest, &context);
  const uint8_t *bytes = reinterpret_cast<const uint8_t *>(&context);
  for (size_t i = 0; i < sizeof(context); ++i)
    ASSERT_EQ(0, bytes[i]) << "byte " << i;
}

} // namespace
} // namespace talk_base
