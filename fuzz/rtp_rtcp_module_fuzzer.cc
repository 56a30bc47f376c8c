// Outside input into the RTP/RTCP modules of the shipped managers: RTP and RTCP of any shape
// through both of the voice channel's entries of an audio module, or into a sending video module
// in feedback mode (transport feedback, probes, NACK storms), with the managers' timers run
// between inputs. No input may crash, grow without bound, or hand back a payload outside the
// packet. The first byte picks: bit 0 the RTCP entry, bit 1 the video module, bit 2 a video
// frame sent first; it also advances the clock.
#include <cstdint>
#include <cstdlib>

#include "base/thread.h"
#include "rtp_rtcp/rtp_rtcp_mgr_impl.h"

namespace {

class NullTransport : public webrtc::Transport {
public:
  int SendPacket(int, const void *, int length) override { return length; }
  int SendRTCPPacket(int, const void *, int length) override { return length; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static talk_base::AutoThread thread;
  static webrtc::RtpRtcpMgrImpl manager(true, &thread);
  static NullTransport transport;
  static webrtc::RtpRtcpMgrImpl video_manager(false, &thread);
  static webrtc::RtpRtcp *const audio_module = [] {
    webrtc::RtpRtcp *created = manager.CreateRtpRtcp(0);
    created->RegisterTransport(&transport);
    created->SetSendingStatus(true);
    return created;
  }();
  static webrtc::RtpRtcp *const video_module = [] {
    webrtc::RtpRtcp *created = video_manager.CreateRtpRtcp(0);
    created->RegisterTransport(&transport);
    created->SetMode(1);
    created->SetSendingStatus(true);
    return created;
  }();
  if (size < 1 || size > 0xFFFF)
    return 0;
  const uint8_t *packet = data + 1;
  const uint16_t length = static_cast<uint16_t>(size - 1);
  static uint32_t now_ms = 0;
  now_ms += data[0];
  const bool video = (data[0] & 2) != 0;
  webrtc::RtpRtcp *module = video ? video_module : audio_module;
  if (video && (data[0] & 4)) {
    static const uint8_t frame[3000] = {};
    webrtc::EncodedFrameInfo info;
    info.frame_type = webrtc::kVideoFrameDelta;
    video_manager.SendOutgoingVideo(120, now_ms * 90, frame, sizeof(frame), nullptr, info);
  }
  if ((data[0] & 1) && !video) {
    webrtc::RtcpTimingBlock timing;
    webrtc::RtcpReceiveReport report;
    bool has_timing = false, invalid = false, has_report = false;
    module->IncomingRtcpPacket(packet, length, now_ms, &timing, &has_timing, &invalid, &report,
                               &has_report);
  } else {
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
  thread.ProcessMessages(0);
  return 0;
}
