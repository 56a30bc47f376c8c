#include "transport/media_packet_type.h"

#include <gtest/gtest.h>

namespace voip {
namespace {

// One second byte through the shared channel: what is sent, what comes back and how it is read.
TEST(MediaPacketTypeTest, SharedChannelRoundTrip) {
  struct Case {
    const char *what;
    uint8_t byte;
    bool audio;
    bool rtcp;
    uint8_t on_wire;
  } cases[] = {
      {"video RTCP sender report", 0xC8, false, true, 0x48},
      {"audio RTCP receiver report", 0xC9, true, true, 0xC9},
      {"audio RTCP APP", 0xCC, true, true, 0xCC},
      {"video RTP payload type 120", 120, false, false, 120},
      {"video RTP 120 with marker", 0x80 | 120, false, false, 0x80 | 120},
      {"video RTP payload type 122", 122, false, false, 122},
      {"video RTP 122 with marker", 0x80 | 122, false, false, 0x80 | 122},
      {"audio RTP payload type 111", 111, true, false, 111},
      {"payload type 0x45 is never RTCP", 0x45, true, false, 0x45},
      {"payload type 0x45 with marker", 0xC5, true, false, 0xC5},
      {"lowest RTCP-like type", 0xC0, true, true, 0xC0},
      {"highest RTCP-like type", 0xDF, true, true, 0xDF},
      {"just above the RTCP-like range", 0x60, true, false, 0x60},
  };
  for (const Case &c : cases) {
    const uint8_t wire = MarkRtcpType(c.byte, c.audio);
    EXPECT_EQ(wire, c.on_wire) << c.what;
    bool audio = !c.audio;
    EXPECT_EQ(ClassifyPacket(wire, &audio), c.rtcp) << c.what;
    EXPECT_EQ(audio, c.audio) << c.what;
    bool received_audio = !c.audio;
    bool rtcp_like = !c.rtcp;
    EXPECT_EQ(RestoreRtcpType(wire, &received_audio, &rtcp_like), c.byte) << c.what;
    EXPECT_EQ(received_audio, c.audio) << c.what;
    EXPECT_EQ(rtcp_like, c.rtcp) << c.what;
  }
}

} // namespace
} // namespace voip
