// RTP packets from the network through the header parser, the receiver and its audio or video
// payload parser: no input may crash, read past the packet, or deliver bytes outside it. The
// receivers keep their state from one input to the next, as they would in a call.
#include <cstdint>
#include <cstdlib>

#include "base/real_time_clock.h"
#include "rtp_rtcp/rtp_receiver.h"
#include "rtp_rtcp/rtp_utility.h"

namespace {

webrtc::RTPReceiver &Receiver(bool audio) {
  static webrtc::RealTimeClock clock;
  static webrtc::RTPReceiver *const receivers[2] = {
      [] {
        auto *video = new webrtc::RTPReceiver(false, &clock);
        video->AddReceivePayload("VP8", 120, 90000, 1, 0);
        video->AddReceivePayload("H264", 122, 90000, 1, 0);
        return video;
      }(),
      [] {
        auto *audio = new webrtc::RTPReceiver(true, &clock);
        audio->AddReceivePayload("PCMU", 0, 8000, 1, 64000);
        audio->AddReceivePayload("L16", 11, 16000, 2, 0);
        audio->AddReceivePayload("CN", 13, 8000, 1, 0);
        audio->AddReceivePayload("telephone-event", 97, 8000, 1, 0);
        audio->AddReceivePayload("red", 127, 8000, 1, 0);
        return audio;
      }(),
  };
  return *receivers[audio ? 1 : 0];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The first byte picks the receiver and the round-trip time, the rest is the packet.
  if (size < 1 || size > 0xFFFF)
    return 0;
  const uint8_t *packet = data + 1;
  const size_t length = size - 1;
  webrtc::WebRtcRTPHeader header;
  bool valid_rtp = false;
  if (length < 8 || webrtc::IsRtcpPacket(packet, length, &valid_rtp, &header) || !valid_rtp)
    return 0;
  if (header.header_length > length)
    abort();
  bool ssrc_changed = false;
  bool payload_changed = false;
  const uint8_t *payload = nullptr;
  size_t payload_length = 0;
  Receiver(data[0] & 1)
      .ReceivePacket(&header, packet, static_cast<uint16_t>(length), data[0] >> 1, 1000,
                     &ssrc_changed, &payload_changed, &payload, &payload_length);
  if (payload_length > 0 && (payload < packet || payload + payload_length > packet + length))
    abort();
  return 0;
}
