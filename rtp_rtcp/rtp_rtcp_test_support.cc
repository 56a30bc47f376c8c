/*
 * Appends a copy of each sent packet to the list for its kind and reports its full length as sent,
 * while DeliverPacket gathers everything IncomingPacket returns into one value.
 */
#include "rtp_rtcp/rtp_rtcp_test_support.h"

namespace webrtc {

int RecordingTransport::SendPacket(int, const void *data, int length) {
  const uint8_t *bytes = static_cast<const uint8_t *>(data);
  rtp.emplace_back(bytes, bytes + length);
  return length;
}

int RecordingTransport::SendRTCPPacket(int, const void *data, int length) {
  const uint8_t *bytes = static_cast<const uint8_t *>(data);
  rtcp.emplace_back(bytes, bytes + length);
  return length;
}

IncomingPacketResult DeliverPacket(RtpRtcp *module, const uint8_t *data, size_t length,
                                   uint32_t arrival_ms) {
  IncomingPacketResult in;
  // The length is narrowed to 16 bits, so it must stay below 65536.
  in.result = module->IncomingPacket(data, static_cast<uint16_t>(length), arrival_ms,
                                     &in.remote_changed, &in.header, &in.payload,
                                     &in.payload_length, &in.timing, &in.sender_report);
  return in;
}

} // namespace webrtc
