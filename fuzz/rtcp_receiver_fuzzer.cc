// RTCP compounds from the network into the RTCP receiver: no input may crash or read past the
// compound; the NACK list stays within its 256 entries and APP data within the compound. The
// receiver, with an RTCP sender for its round-trip times, keeps its state between inputs.
#include <cstdint>
#include <cstdlib>

#include "base/real_time_clock.h"
#include "rtp_rtcp/rtcp_receiver.h"
#include "rtp_rtcp/rtcp_sender.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static webrtc::RealTimeClock clock;
  static webrtc::RTCPSender sender(1, false, &clock, nullptr, nullptr);
  static webrtc::RTCPReceiver *const receiver = [] {
    auto *created = new webrtc::RTCPReceiver(&clock, &sender);
    created->SetSSRC(0xB0B0B0B0);
    created->SetRemoteSSRC(0xA0A0A0A0);
    return created;
  }();
  static uint32_t now_ms = 1000;
  now_ms += 7;
  webrtc::RtcpPacketInformation information;
  if (receiver->IncomingRTCPPacket(data, size, &information, now_ms) != 0)
    return 0;
  if (information.nack_count > webrtc::RtcpPacketInformation::kMaxNackItems ||
      information.app_data.size() > size)
    abort();
  return 0;
}
