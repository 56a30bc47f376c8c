// Builds RTP packets for the RTP tests: a fixed header with optional CSRCs, extension and
// padding, then the payload. Test support only.
#ifndef RTP_RTCP_RTP_PACKET_BUILDER_H_
#define RTP_RTCP_RTP_PACKET_BUILDER_H_

#include <cstdint>
#include <vector>

namespace webrtc {

struct RtpPacketSpec {
  uint8_t payload_type = 96;
  bool marker = false;
  uint16_t sequence_number = 0;
  uint32_t timestamp = 0;
  uint32_t ssrc = 0x11223344;
  std::vector<uint32_t> csrcs;
  bool extension = false;
  uint16_t extension_profile = 0;
  std::vector<uint8_t> extension_bytes; // a multiple of 4
  uint8_t padding = 0;                  // bytes of padding, the last one its count
  std::vector<uint8_t> payload;
};

std::vector<uint8_t> BuildRtpPacket(const RtpPacketSpec &spec);

} // namespace webrtc

#endif // RTP_RTCP_RTP_PACKET_BUILDER_H_
