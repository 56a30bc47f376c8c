/*
 * Checks both functions against published digests, compared as lowercase hex so that a failure
 * prints readably.
 */
#include "transport/hmac_sha1.h"

#include <gtest/gtest.h>

#include <string>

namespace talk_base {
namespace {

// High nibble first, two digits a byte: 0x0b gives "0b", and a 20-byte digest gives 40 characters.
std::string Hex(const uint8_t *bytes, size_t length) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < length; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0xF];
  }
  return text;
}

TEST(HmacSha1Test, Sha1KnownDigests) {
  struct Case {
    // The length is taken from the string, so the empty message goes in as zero bytes.
    std::string data;
    const char *digest;
  } cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
  };
  for (const Case &c : cases) {
    uint8_t digest[kSha1DigestLength];
    Sha1Digest(c.data.data(), c.data.size(), digest);
    EXPECT_EQ(Hex(digest, sizeof(digest)), c.digest) << c.data;
  }
}

// RFC 2202 test cases 1, 2 and 6 (a key longer than the 64-byte block is hashed first).
TEST(HmacSha1Test, Rfc2202Vectors) {
  struct Case {
    // A string carries its own length: the keys are 20, 4 and 80 bytes long, on both sides of the
    // block size.
    std::string key;
    std::string data;
    const char *mac;
  } cases[] = {
      {std::string(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
      {"Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
  };
  for (const Case &c : cases) {
    uint8_t mac[kSha1DigestLength];
    HmacSha1(c.key.data(), c.key.size(), c.data.data(), c.data.size(), mac);
    EXPECT_EQ(Hex(mac, sizeof(mac)), c.mac) << c.data;
  }
}

} // namespace
} // namespace talk_base
