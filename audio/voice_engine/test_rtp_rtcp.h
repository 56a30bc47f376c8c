// Test doubles of a channel's RTP/RTCP module and of its observer. Tests only.
#ifndef AUDIO_VOICE_ENGINE_TEST_RTP_RTCP_H_
#define AUDIO_VOICE_ENGINE_TEST_RTP_RTCP_H_

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "audio/voice_engine/voice_channel_observer.h"
#include "rtp_rtcp/rtp_rtcp.h"
#include "rtp_rtcp/rtp_rtcp_mgr.h"

namespace webrtc {
namespace test {

// Each registration and setter stores its argument and returns 0, so a test can read back what the
// code under test did. Nothing is sent or parsed.
class FakeRtpRtcp : public RtpRtcp {
public:
  int32_t RegisterAudioCallback(RtpAudioChannelFeedback *callback) override {
    feedback = callback;
    return 0;
  }
  int32_t RegisterSendTransport(Transport *send_transport) override {
    transport = send_transport;
    return 0;
  }
  // The packet is only counted. The answer comes from next_timing and the give_ and invalidate_
  // flags, which a test sets beforehand; all four outputs are written on each call, so their
  // pointers must be valid. The receive report is left untouched even when has_report is set.
  int32_t IncomingRtcpPacket(const uint8_t *, int, uint32_t, RtcpTimingBlock *timing,
                             bool *has_timing, bool *timing_invalid, RtcpReceiveReport *,
                             bool *has_report) override {
    ++rtcp_packets;
    *timing = next_timing;
    *has_timing = give_timing;
    *timing_invalid = invalidate_timing;
    *has_report = give_report;
    return 0;
  }
  void GetStatistics(RtpStatistics &statistics) override { statistics.packets_sent = 7; }
  int32_t SendTelephoneEvent(uint8_t event, uint16_t, uint8_t) override {
    events.push_back(event);
    return 0;
  }
  // Counts calls, not transitions: setting the same status twice adds two to sending_changes.
  int32_t SetSendingStatus(bool sending) override {
    ++sending_changes;
    this->sending = sending;
    return 0;
  }
  int32_t SetOption(int value) override {
    option = value;
    return 0;
  }

  RtpAudioChannelFeedback *feedback = nullptr;
  Transport *transport = nullptr;
  RtcpTimingBlock next_timing;
  bool give_timing = false, invalidate_timing = false, give_report = false, sending = false;
  int rtcp_packets = 0, sending_changes = 0, option = 0;
  std::vector<int> events;
};

// Keeps the first feedback value of each report and adds up bytes. Both send methods return the
// full length, as a transport that took the whole packet would.
class FakeChannelObserver : public VoiceChannelObserver {
public:
  void OnRtpAudioFeedback(int32_t a, int32_t, int32_t, int32_t) override { feedback.push_back(a); }
  int SendRtpPacket(int, const void *, int length) override {
    rtp_bytes += length;
    return length;
  }
  int SendRtcpPacket(int, const void *, int length) override {
    rtcp_bytes += length;
    return length;
  }
  std::vector<int32_t> feedback;
  int rtp_bytes = 0, rtcp_bytes = 0;
};

// Keeps one FakeRtpRtcp per channel and hands every outgoing frame to `on_send`.
class FakeRtpRtcpMgr : public RtpRtcpMgr {
public:
  int32_t RegisterAudioFeedback(RtpAudioFeedback *receiver) override {
    feedback = receiver;
    return 0;
  }
  RtpRtcp *CreateRtpRtcp(int channel_id) override {
    if (refuse_modules)
      return nullptr;
    // Creating a second module for the same id destroys the first, so a pointer handed out earlier
    // must no longer be used. A refused creation returns above and leaves no entry in the map.
    auto &module = modules[channel_id];
    module = std::make_unique<FakeRtpRtcp>();
    return module.get();
  }
  void DestroyRtpRtcp(int channel_id) override { modules.erase(channel_id); }
  int32_t SendOutgoingData(const EncodedAudioFrame &frame, int audio_level) override {
    // The counters are updated before on_send runs, so the callback already sees the current frame
    // counted.
    ++frames_sent;
    last_level = audio_level;
    last_timestamp = frame.timestamp;
    if (on_send)
      on_send(frame);
    return 0;
  }

  RtpAudioFeedback *feedback = nullptr;
  std::map<int, std::unique_ptr<FakeRtpRtcp>> modules;
  std::function<void(const EncodedAudioFrame &)> on_send;
  bool refuse_modules = false;
  // The level starts at -1 to tell "no frame yet" from a reported level of 0.
  int frames_sent = 0, last_level = -1;
  uint32_t last_timestamp = 0;
};

} // namespace test
} // namespace webrtc

#endif // AUDIO_VOICE_ENGINE_TEST_RTP_RTCP_H_
