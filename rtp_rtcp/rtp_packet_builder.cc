#include "rtp_rtcp/rtp_packet_builder.h"

#include "rtp_rtcp/rtp_utility.h"

namespace webrtc {

std::vector<uint8_t> BuildRtpPacket(const RtpPacketSpec &spec) {
  std::vector<uint8_t> packet(12 + 4 * spec.csrcs.size());
  packet[0] = static_cast<uint8_t>(0x80 | (spec.padding ? 0x20 : 0) | (spec.extension ? 0x10 : 0) |
                                   spec.csrcs.size());
  packet[1] = static_cast<uint8_t>((spec.marker ? 0x80 : 0) | (spec.payload_type & 0x7F));
  StoreBigEndian16(&packet[2], spec.sequence_number);
  StoreBigEndian32(&packet[4], spec.timestamp);
  StoreBigEndian32(&packet[8], spec.ssrc);
  for (size_t i = 0; i < spec.csrcs.size(); ++i)
    StoreBigEndian32(&packet[12 + 4 * i], spec.csrcs[i]);
  if (spec.extension) {
    uint8_t word[4];
    StoreBigEndian16(word, spec.extension_profile);
    StoreBigEndian16(word + 2, static_cast<uint16_t>(spec.extension_bytes.size() / 4));
    packet.insert(packet.end(), word, word + 4);
    packet.insert(packet.end(), spec.extension_bytes.begin(), spec.extension_bytes.end());
  }
  packet.insert(packet.end(), spec.payload.begin(), spec.payload.end());
  if (spec.padding) {
    packet.insert(packet.end(), spec.padding - 1, 0);
    packet.push_back(spec.padding);
  }
  return packet;
}

} // namespace webrtc
