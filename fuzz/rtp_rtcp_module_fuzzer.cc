// Outside input into the RTP/RTCP modules of the shipped managers: RTP and RTCP of any shape
// through both of the voice channel's entries of an audio module, or into a sending video module
// in feedback mode (transport feedback, probes, NACK storms), with the managers' timers run
// between packets. No input may crash, grow without bound, or hand back a payload outside the
// packet. Each input is a call of its own: fresh managers on a test clock take its records in
// turn. The control byte picks: bit 0 the RTCP entry, bit 1 the video module, bit 2 a video frame
// sent first; it is also the milliseconds since the last record.
#include <cstdint>
#include <cstdlib>

#include "base/thread.h"
#include "fuzz/fuzz_records.h"
#include "rtp_rtcp/rtp_rtcp_mgr_impl.h"
#include "testing/fake_clock.h"

namespace {

class NullTransport : public webrtc::Transport {
public:
  int SendPacket(int, const void *, int length) override { return length; }
  int SendRTCPPacket(int, const void *, int length) override { return length; }
};

// One call: an audio and a sending video module with their managers on this thread.
struct Call {
  Call() {
    audio_module = audio_manager.CreateRtpRtcp(0);
    audio_module->RegisterTransport(&transport);
    audio_module->SetSendingStatus(true);
    video_module = video_manager.CreateRtpRtcp(0);
    video_module->RegisterTransport(&transport);
    video_module->SetMode(1);
    video_module->SetSendingStatus(true);
  }

  talk_base::AutoThread thread;
  NullTransport transport;
  webrtc::RtpRtcpMgrImpl audio_manager{true, &thread};
  webrtc::RtpRtcpMgrImpl video_manager{false, &thread};
  webrtc::RtpRtcp *audio_module = nullptr;
  webrtc::RtpRtcp *video_module = nullptr;
};

void Deliver(Call &call, uint8_t control, const uint8_t *packet, uint16_t length, uint32_t now_ms) {
  const bool video = (control & 2) != 0;
  webrtc::RtpRtcp *module = video ? call.video_module : call.audio_module;
  if (video && (control & 4)) {
    static const uint8_t frame[3000] = {};
    webrtc::EncodedFrameInfo info;
    info.frame_type = webrtc::kVideoFrameDelta;
    call.video_manager.SendOutgoingVideo(120, now_ms * 90, frame, sizeof(frame), nullptr, info);
  }
  if ((control & 1) && !video) {
    webrtc::RtcpTimingBlock timing;
    webrtc::RtcpReceiveReport report;
    bool has_timing = false, invalid = false, has_report = false;
    module->IncomingRtcpPacket(packet, length, now_ms, &timing, &has_timing, &invalid, &report,
                               &has_report);
    return;
  }
  bool remote_changed = false;
  webrtc::WebRtcRTPHeader header;
  const uint8_t *payload = nullptr;
  uint32_t payload_length = 0;
  webrtc::NTPTimers timing;
  bool sender_report = false;
  module->IncomingPacket(packet, length, now_ms, &remote_changed, &header, &payload,
                         &payload_length, &timing, &sender_report);
  if (payload_length > 0 && (payload < packet || payload + payload_length > packet + length))
    abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  talk_base::ScopedFakeClock process_clock;
  Call call;
  FuzzRecords records(data, size);
  uint8_t control = 0;
  const uint8_t *packet = nullptr;
  size_t length = 0;
  uint32_t now_ms = 0;
  while (records.Next(&control, &packet, &length)) {
    process_clock.AdvanceTimeMillis(control);
    now_ms += control;
    Deliver(call, control, packet, static_cast<uint16_t>(length), now_ms);
    call.thread.ProcessMessages(0);
  }
  return 0;
}
