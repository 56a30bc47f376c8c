// RTP packets from the network through the header parser, the receivers and their audio or video
// payload parsers: no input may crash, read past a packet, or deliver bytes outside it. Each
// input is a call of its own: fresh receivers on a test clock take its records in turn (control
// byte: bit 0 the audio receiver, bits 1 to 3 the round-trip time in steps of 40 ms, bits 4 to 7
// the time since the last packet in steps of 5 ms).
#include <cstdint>
#include <cstdlib>

#include "base/real_time_clock.h"
#include "fuzz/fuzz_records.h"
#include "rtp_rtcp/rtp_receiver.h"
#include "rtp_rtcp/rtp_utility.h"
#include "testing/fake_clock.h"

namespace {

void Deliver(webrtc::RTPReceiver &receiver, const uint8_t *packet, size_t length, uint16_t rtt_ms,
             uint32_t now_ms) {
  webrtc::WebRtcRTPHeader header;
  bool valid_rtp = false;
  if (length < 8 || length > 0xFFFF || webrtc::IsRtcpPacket(packet, length, &valid_rtp, &header) ||
      !valid_rtp)
    return;
  if (header.header_length > length)
    abort();
  bool ssrc_changed = false;
  bool payload_changed = false;
  const uint8_t *payload = nullptr;
  size_t payload_length = 0;
  receiver.ReceivePacket(&header, packet, static_cast<uint16_t>(length), rtt_ms, now_ms,
                         &ssrc_changed, &payload_changed, &payload, &payload_length);
  if (payload_length > 0 && (payload < packet || payload + payload_length > packet + length))
    abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  talk_base::ScopedFakeClock process_clock;
  webrtc::RealTimeClock clock(1700000000ll * 1000000);
  webrtc::RTPReceiver video(false, &clock);
  video.AddReceivePayload("VP8", 120, 90000, 1, 0);
  video.AddReceivePayload("H264", 122, 90000, 1, 0);
  webrtc::RTPReceiver audio(true, &clock);
  audio.AddReceivePayload("PCMU", 0, 8000, 1, 64000);
  audio.AddReceivePayload("G722", 9, 16000, 1, 64000);
  audio.AddReceivePayload("L16", 11, 16000, 1, 0);
  audio.AddReceivePayload("CN", 13, 8000, 1, 0);
  audio.AddReceivePayload("opus", 111, 48000, 2, 0);
  audio.AddReceivePayload("telephone-event", 97, 8000, 1, 0);
  audio.AddReceivePayload("red", 127, 8000, 1, 0);

  FuzzRecords records(data, size);
  uint8_t control = 0;
  const uint8_t *packet = nullptr;
  size_t length = 0;
  uint32_t now_ms = 1000;
  while (records.Next(&control, &packet, &length)) {
    const uint32_t step_ms = (control >> 4) * 5u;
    process_clock.AdvanceTimeMillis(step_ms);
    now_ms += step_ms;
    const uint16_t rtt_ms = static_cast<uint16_t>(((control >> 1) & 7) * 40);
    Deliver(control & 1 ? audio : video, packet, length, rtt_ms, now_ms);
  }
  return 0;
}
