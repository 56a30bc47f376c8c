// Test doubles of a channel's RTP/RTCP module and of its observer. Tests only.
#ifndef TESTING_FAKE_RTP_RTCP_H_
#define TESTING_FAKE_RTP_RTCP_H_

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/voice_engine/voice_channel_observer.h"
#include "rtp_rtcp/rtp_rtcp.h"
#include "rtp_rtcp/rtp_rtcp_mgr.h"

namespace webrtc {
namespace test {

class FakeRtpRtcp : public RtpRtcp {
public:
  int32_t RegisterAudioChannelFeedback(RtpAudioChannelFeedback *callback) override {
    feedback = callback;
    return 0;
  }
  int32_t RegisterTransport(Transport *send_transport) override {
    std::lock_guard<std::mutex> lock(mutex);
    transport = send_transport;
    return 0;
  }
  // Parses only the RFC 3550 fixed header; the rest of the packet is the payload.
  int32_t IncomingPacket(const uint8_t *packet, uint16_t length, uint32_t, bool *remote_changed,
                         WebRtcRTPHeader *header, const uint8_t **payload, uint32_t *payload_length,
                         NTPTimers *, bool *sender_report) override {
    ++rtp_packets;
    *remote_changed = false;
    *sender_report = false;
    if (length < kFixedHeaderSize)
      return -1;
    *header = WebRtcRTPHeader();
    header->marker_bit = packet[1] >> 7;
    header->payload_type = packet[1] & 0x7f;
    header->sequence_number = static_cast<uint16_t>(LoadBigEndian(packet + 2, 2));
    header->timestamp = LoadBigEndian(packet + 4, 4);
    header->ssrc = LoadBigEndian(packet + 8, 4);
    header->header_length = kFixedHeaderSize;
    *payload = packet + kFixedHeaderSize;
    *payload_length = length - kFixedHeaderSize;
    return 0;
  }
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
  int32_t SendFeedback(const VideoStreamState *, uint8_t, uint32_t) override { return 0; }
  void GetStatistics(BwEstimatorStatisticReport &report) override { report.average_rtt_ms = 7; }
  void GetStatistics(BwEstimatorStatisticReport &report,
                     VideoRetransmitStatistics &retransmits) override {
    GetStatistics(report);
    retransmits = VideoRetransmitStatistics();
  }
  int32_t SendTelephoneEvent(uint8_t event, uint16_t, uint8_t) override {
    events.push_back(event);
    return 0;
  }
  int32_t SetSendingStatus(bool sending) override {
    std::lock_guard<std::mutex> lock(mutex);
    ++sending_changes;
    this->sending = sending;
    return 0;
  }
  int32_t SetMode(uint32_t mask) override {
    option = static_cast<int>(mask);
    return 0;
  }
  // While sending: the frame as one RTP packet (RFC 3550 fixed header, no CSRC or extension)
  // through the channel's transport. The lock keeps a transport being unregistered from
  // receiving it.
  void SendFrame(int channel_id, const EncodedAudioFrame &frame) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!sending || transport == nullptr)
      return;
    std::vector<uint8_t> packet = {0x80, static_cast<uint8_t>(frame.payload_type & 0x7f)};
    AppendBigEndian(packet, sequence_number++, 2);
    AppendBigEndian(packet, frame.timestamp, 4);
    AppendBigEndian(packet, ssrc, 4);
    packet.insert(packet.end(), frame.payload.begin(), frame.payload.end());
    transport->SendPacket(channel_id, packet.data(), static_cast<int>(packet.size()));
  }

  std::mutex mutex;
  RtpAudioChannelFeedback *feedback = nullptr;
  Transport *transport = nullptr;
  RtcpTimingBlock next_timing;
  bool give_timing = false, invalidate_timing = false, give_report = false, sending = false;
  int rtp_packets = 0, rtcp_packets = 0, sending_changes = 0, option = 0;
  uint16_t sequence_number = 0;
  uint32_t ssrc = 0x5eed;
  std::vector<int> events;

private:
  static constexpr uint16_t kFixedHeaderSize = 12;
  static uint32_t LoadBigEndian(const uint8_t *bytes, int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
      value = value << 8 | bytes[i];
    return value;
  }
  static void AppendBigEndian(std::vector<uint8_t> &out, uint32_t value, int bytes) {
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
      out.push_back(static_cast<uint8_t>(value >> shift));
  }
};

class FakeChannelObserver : public VoiceChannelObserver {
public:
  void OnVoiceEvent(unsigned char code, int value, const char *data, unsigned size) override {
    feedback.push_back(code);
    names.push_back(value);
    texts.emplace_back(data ? std::string(data, size) : std::string());
  }
  int SendRtpPacket(int, const void *, int length) override {
    rtp_bytes += length;
    return length;
  }
  int SendRtcpPacket(int, const void *, int length) override {
    rtcp_bytes += length;
    return length;
  }
  std::vector<int32_t> feedback;
  std::vector<int> names;
  std::vector<std::string> texts;
  int rtp_bytes = 0, rtcp_bytes = 0;
};

// Keeps one FakeRtpRtcp per channel and sends every outgoing frame through each of them, on the
// caller's thread.
class FakeRtpRtcpMgr : public RtpRtcpMgr {
public:
  int32_t RegisterAudioFeedback(RtpAudioFeedback *receiver) override {
    feedback = receiver;
    return 0;
  }
  void Shutdown() override {}
  RtpRtcp *CreateRtpRtcp(int channel_id, uint32_t = kDefaultStartKbps, uint32_t = kDefaultMinKbps,
                         uint32_t = kDefaultMaxKbps) override {
    if (refuse_modules)
      return nullptr;
    std::lock_guard<std::mutex> lock(modules_mutex_);
    auto &module = modules[channel_id];
    module = std::make_unique<FakeRtpRtcp>();
    return module.get();
  }
  void DestroyRtpRtcp(int channel_id) override {
    std::lock_guard<std::mutex> lock(modules_mutex_);
    modules.erase(channel_id);
  }
  int32_t RegisterVideoFeedback(RtpVideoFeedback *) override { return 0; }
  int32_t SendOutgoingVideo(uint8_t, uint32_t, const uint8_t *, uint32_t,
                            const RTPFragmentationHeader *, const EncodedFrameInfo &) override {
    return -1;
  }
  void SetSendParams(uint32_t, uint16_t, uint16_t) override {}
  bool GetFeedbackState(int *) override { return false; }
  void FlushSendQueue(bool) override {}
  int32_t SendOutgoingData(const EncodedAudioFrame &frame, int audio_level) override {
    std::lock_guard<std::mutex> lock(modules_mutex_);
    ++frames_sent;
    last_level = audio_level;
    last_timestamp = frame.timestamp;
    for (auto &[channel_id, module] : modules)
      module->SendFrame(channel_id, frame);
    return 0;
  }

  RtpAudioFeedback *feedback = nullptr;
  std::map<int, std::unique_ptr<FakeRtpRtcp>> modules;
  bool refuse_modules = false;
  int frames_sent = 0, last_level = -1;
  uint32_t last_timestamp = 0;

private:
  std::mutex modules_mutex_;
};

} // namespace test
} // namespace webrtc

#endif // TESTING_FAKE_RTP_RTCP_H_
