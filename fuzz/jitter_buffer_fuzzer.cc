// A sequence of RTP packets, each behind a byte of clock advance (ms) and its 2-byte big-endian
// length, through the video payload parser into a fresh video jitter buffer: no crash, no read
// outside a packet, frames handed out lie inside their buffers, NACK lists inside their room.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/real_time_clock.h"
#include "fuzz/fuzz_records.h"
#include "rtp_rtcp/rtp_receiver.h"
#include "rtp_rtcp/rtp_utility.h"
#include "testing/fake_clock.h"
#include "video/coding/jitter_buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  talk_base::ScopedFakeClock process_clock;
  webrtc::RealTimeClock clock(1700000000ll * 1000000);
  webrtc::RTPReceiver receiver(false, &clock);
  receiver.AddReceivePayload("VP8", 120, 90000, 1, 0);
  receiver.AddReceivePayload("H264", 122, 90000, 1, 0);
  webrtc::VCMJitterBuffer buffer(0);
  int64_t now_ms = 1000;
  uint16_t nack_list[webrtc::VCMJitterBuffer::kMaxNackList];
  std::vector<webrtc::VCMFrameBuffer *> frames;

  FuzzRecords records(data, size);
  uint8_t advance_ms = 0;
  const uint8_t *packet = nullptr;
  size_t length = 0;
  while (records.Next(&advance_ms, &packet, &length)) {
    process_clock.AdvanceTimeMillis(advance_ms);
    now_ms += advance_ms;
    webrtc::WebRtcRTPHeader header;
    bool valid_rtp = false;
    if (length < 12 || webrtc::IsRtcpPacket(packet, length, &valid_rtp, &header) || !valid_rtp)
      continue;
    bool ssrc_changed = false, payload_changed = false;
    const uint8_t *payload = nullptr;
    size_t payload_length = 0;
    if (receiver.ReceivePacket(&header, packet, static_cast<uint16_t>(length), 0,
                               static_cast<uint32_t>(now_ms), &ssrc_changed, &payload_changed,
                               &payload, &payload_length) < 0)
      continue;
    bool key_frame_wanted = false;
    int32_t nack_count = 0;
    frames.clear();
    buffer.InsertPacket(payload, payload_length, header, now_ms, &key_frame_wanted, nack_list,
                        &nack_count, &frames);
    if (nack_count < 0 || nack_count > webrtc::VCMJitterBuffer::kMaxNackList)
      abort();
    for (webrtc::VCMFrameBuffer *frame : frames) {
      if (frame->length > frame->size || (frame->length > 0 && frame->buffer == nullptr))
        abort();
    }
    buffer.ReturnFrames(frames);
  }
  return 0;
}
