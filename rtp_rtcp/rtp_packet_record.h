// One RTP packet as a packet writer leaves it for the RTP/RTCP manager: the first 12 bytes are
// kept for the RTP header the manager writes; a writer only sets the extension bit of byte 0.
#ifndef RTP_RTCP_RTP_PACKET_RECORD_H_
#define RTP_RTCP_RTP_PACKET_RECORD_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace webrtc {

struct RtpPacketRecord {
  static constexpr size_t kCapacity = 1500;

  // Only the header bytes start cleared: a writer fills what it uses of the rest.
  RtpPacketRecord() { std::memset(bytes, 0, 12); }

  int32_t marker = 0;
  // The whole packet, the 12 header bytes included.
  int32_t length = 0;
  uint8_t bytes[kCapacity];
};

// The packets of one frame in sending order.
using RtpPacketList = std::vector<std::unique_ptr<RtpPacketRecord>>;

} // namespace webrtc

#endif // RTP_RTCP_RTP_PACKET_RECORD_H_
