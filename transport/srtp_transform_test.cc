/*
 * Checks the derived session keys against published vectors, the separation of RTP and RTCP keys,
 * and the refusal of wrong sizes. The vectors matter because a wrong label position would still
 * give keys that work between two copies of this code.
 */
#include "transport/srtp_transform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace voip {
namespace {

// Turns each pair of digits into one byte, so "0EC6" gives 0x0E and 0xC6; a last unpaired digit is
// ignored.
std::vector<uint8_t> Hex(const std::string &hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

SrtpMasterKey Rfc3711Master() {
  SrtpMasterKey master;
  master.key = Hex("E1D1A04BBDFB00F95C07463AF37BB78B");
  master.salt = Hex("0EC675AD498AFEEBB6960B3AABE6");
  return master;
}

// RFC 3711 appendix B.3.
TEST(SrtpTransformTest, KeyDerivationVectors) {
  SrtpTransform transform(Rfc3711Master(), false);
  ASSERT_TRUE(transform.valid());
  EXPECT_EQ(transform.session_key(), Hex("C61E7A93744F39EE10734AFE3FF7A087"));
  EXPECT_EQ(transform.session_salt(), Hex("30CBBC08863D8C85D49DB34A9AE1"));
  EXPECT_EQ(transform.auth_key(), Hex("CEE518CD1F5209C74600F8D3EB46D8F445A83CD5"));
}

TEST(SrtpTransformTest, RtcpLabelsGiveOtherKeys) {
  SrtpTransform rtp(Rfc3711Master(), false);
  SrtpTransform rtcp(Rfc3711Master(), true);
  ASSERT_TRUE(rtcp.valid());
  EXPECT_NE(rtp.session_key(), rtcp.session_key());
  EXPECT_NE(rtp.session_salt(), rtcp.session_salt());
  EXPECT_NE(rtp.auth_key(), rtcp.auth_key());
}

// Each case breaks one size and keeps the others valid, so a failure points to a single check. The
// tag of 21 is one byte over the limit.
TEST(SrtpTransformTest, RefusesBadKeySizes) {
  struct Case {
    const char *name;
    size_t key, salt, tag;
  } cases[] = {{"short key", 15, 14, 10}, {"short salt", 16, 12, 10}, {"long tag", 16, 14, 21}};
  for (const Case &c : cases) {
    SrtpMasterKey master;
    master.key.assign(c.key, 1);
    master.salt.assign(c.salt, 2);
    master.tag_length = c.tag;
    EXPECT_FALSE(SrtpTransform(master, false).valid()) << c.name;
  }
}

} // namespace
} // namespace voip
