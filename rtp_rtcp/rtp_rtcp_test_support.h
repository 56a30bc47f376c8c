// What the RTP tests share around a module: a transport that keeps what the module sends, and
// one call that hands the module a received packet and keeps all it answers. Test support only.
#ifndef RTP_RTCP_RTP_RTCP_TEST_SUPPORT_H_
#define RTP_RTCP_RTP_RTCP_TEST_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "rtp_rtcp/rtp_rtcp.h"

namespace webrtc {

// Keeps every RTP and RTCP packet it is given; one thread.
class RecordingTransport : public Transport {
public:
  int SendPacket(int channel, const void *data, int length) override;
  int SendRTCPPacket(int channel, const void *data, int length) override;

  std::vector<std::vector<uint8_t>> rtp;
  std::vector<std::vector<uint8_t>> rtcp;
};

// RtpRtcp::IncomingPacket's result and out-parameters for one packet.
struct IncomingPacketResult {
  int32_t result = -1;
  bool remote_changed = false;
  WebRtcRTPHeader header;
  const uint8_t *payload = nullptr;
  uint32_t payload_length = 0;
  NTPTimers timing;
  bool sender_report = false;
};
IncomingPacketResult DeliverPacket(RtpRtcp *module, const uint8_t *data, size_t length,
                                   uint32_t arrival_ms);

} // namespace webrtc

#endif // RTP_RTCP_RTP_RTCP_TEST_SUPPORT_H_
