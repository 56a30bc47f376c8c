// The call engine's RTP/RTCP split (RFC 5761: packet types 192-223) against the RTP module's own
// test (192 and 200-207), over every second byte a peer can send there: they agree except on RTP
// payload types RFC 5761 forbids on a shared port (64-95).
#include "libvoip/voip2/media_packet_kind.h"

#include <vector>

#include <gtest/gtest.h>

#include "rtp_rtcp/rtp_utility.h"

namespace voip {
namespace {

TEST(MediaPacketKindTest, AgreesWithTheRtpModuleWhereAPeerMaySend) {
  struct Case {
    unsigned second_byte;
    bool rtcp; // the call engine's split
    bool module_rtcp;
    bool forbidden_payload_type; // RFC 5761 keeps RTP payload types 64-95 off a shared port
  };
  std::vector<Case> cases;
  for (unsigned type = 192; type <= 223; ++type) {
    const bool module_rtcp = type == 192 || (type >= 200 && type <= 207);
    cases.push_back({type, true, module_rtcp, !module_rtcp});
    // The same byte without the marker bit is RTP for both: payload types 64-95.
    cases.push_back({type & 0x7F, false, false, false});
  }
  // Ordinary payload types, with and without the marker.
  for (unsigned type : {0u, 8u, 96u, 120u, 127u, 128u, 224u, 255u})
    cases.push_back({type, false, false, false});

  for (const Case &c : cases) {
    std::vector<unsigned char> packet = {
        0x80, static_cast<unsigned char>(c.second_byte), 0, 1, 0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(ClassifyMediaPacket(packet.data(), static_cast<unsigned>(packet.size())),
              c.rtcp ? MediaPacketKind::kRtcp : MediaPacketKind::kRtp)
        << c.second_byte;
    bool valid_rtp = false;
    webrtc::WebRtcRTPHeader header;
    const bool module_rtcp =
        webrtc::IsRtcpPacket(packet.data(), packet.size(), &valid_rtp, &header);
    EXPECT_EQ(module_rtcp, c.module_rtcp) << c.second_byte;
    if (!c.forbidden_payload_type) {
      EXPECT_EQ(module_rtcp, c.rtcp) << c.second_byte;
    }
    EXPECT_EQ(valid_rtp, !module_rtcp) << c.second_byte;
  }
}

} // namespace
} // namespace voip
