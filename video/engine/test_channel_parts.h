// Stand-ins for what a video channel builds on, for the engine's tests: a stream decoder that
// keeps the payloads it is given, a render stream whose pull step the test runs, a lip-sync
// interface with scripted answers and an RTP module with scripted parse results.
#ifndef VIDEO_ENGINE_TEST_CHANNEL_PARTS_H_
#define VIDEO_ENGINE_TEST_CHANNEL_PARTS_H_

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "audio/voice_engine/voe_video_sync.h"
#include "rtp_rtcp/rtp_rtcp.h"
#include "video/engine/vie_channel_parts.h"

namespace webrtc {

class TestStreamDecoder : public ViEStreamDecoder {
public:
  struct Payload {
    std::vector<uint8_t> bytes;
    uint16_t sequence_number;
    bool reset;
  };

  explicit TestStreamDecoder(ViEDecodedFrameObserver *observer) : observer_(observer) {}

  void IncomingPayload(const uint8_t *payload, uint32_t length, const WebRtcRTPHeader &header,
                       bool reset) override;
  void GetStatistics(JitterAndLostStatistics &jitter, VideoDecoderStatistics &decoder) override;
  void SetReceiveFlag(uint32_t value) override { receive_flag = value; }

  // Hands a picture to the channel as the decoding thread would.
  int32_t Decode(const VideoFrame &frame) { return observer_->OnDecodedFrame(frame); }

  std::vector<Payload> payloads;
  JitterAndLostStatistics jitter;
  uint32_t receive_flag = 0;

private:
  ViEDecodedFrameObserver *observer_;
};

// Runs no thread: the test runs the pull step's turn.
class TestRenderStream : public IncomingVideoStreamBuf {
public:
  explicit TestRenderStream(IncomingVideoStreamBufCallback *callback)
      : IncomingVideoStreamBuf(callback), callback_(callback) {}

  int32_t Start() override { return start_result; }
  int32_t Stop() override {
    stopped = true;
    return 0;
  }
  void DeliverFrame(VideoFrame *frame) override;

  // One turn of the pull step: asks the render base and hands every stored picture on.
  int Pull();

  int32_t start_result = 0;
  bool stopped = false;

private:
  IncomingVideoStreamBufCallback *callback_;
  std::mutex lock_;
  std::vector<VideoFrame> frames_;
};

// Creators that keep a pointer to every part they made (the engine owns them).
class TestRtpRtcpMgr;

struct TestChannelParts {
  ViEEngineParts Parts();

  TestRtpRtcpMgr *rtp_manager = nullptr;

  std::vector<TestStreamDecoder *> decoders;
  std::vector<TestRenderStream *> render_streams;
  int32_t render_start_result = 0;
};

class TestVoEVideoSync : public VoEVideoSync {
public:
  int Release() override { return 0; }
  void SetChannelSyncValue(int channel, int value) override;
  void GetChannelSyncInfo(int channel, RtcpTimingBlock &timing, int &value) override;
  int SetCodingModuleSwitch(bool value) override {
    sending = value;
    return 0;
  }

  NTPTimers timing;
  int playout_delay_ms = 0;
  int last_channel = -1;
  int last_delay_ms = -1;
  bool sending = false;
};

// Answers every packet with the scripted parse result.
class TestRtpRtcp : public RtpRtcp {
public:
  int32_t RegisterAudioChannelFeedback(RtpAudioChannelFeedback *) override { return 0; }
  int32_t RegisterTransport(Transport *registered) override {
    transport = registered;
    return 0;
  }
  int32_t IncomingPacket(const uint8_t *packet, uint16_t length, uint32_t arrival_ms,
                         bool *remote_changed, WebRtcRTPHeader *header, const uint8_t **payload,
                         uint32_t *payload_length, NTPTimers *timing,
                         bool *sender_report_received) override;
  int32_t IncomingRtcpPacket(const uint8_t *, int, uint32_t, RtcpTimingBlock *, bool *, bool *,
                             RtcpReceiveReport *, bool *) override {
    return 0;
  }
  void GetStatistics(RtpStatistics &) override {}
  int32_t SendTelephoneEvent(uint8_t, uint16_t, uint8_t) override { return -1; }
  int32_t SetSendingStatus(bool on) override {
    sending = on;
    return 0;
  }
  int32_t SetMode(uint32_t mask) override {
    mode = mask;
    return 0;
  }

  // The payload starts after this many bytes of each packet (0: no payload).
  uint32_t header_length = 12;
  bool next_remote_changed = false;
  bool next_sender_report = false;
  NTPTimers next_timing;
  Transport *transport = nullptr;
  bool sending = false;
  uint32_t mode = 0;
};

// Hands out scripted modules; keeps them by channel id.
class TestRtpRtcpMgr : public RtpRtcpMgr {
public:
  int32_t RegisterAudioFeedback(RtpAudioFeedback *) override { return 0; }
  RtpRtcp *CreateRtpRtcp(int channel_id) override;
  void DestroyRtpRtcp(int channel_id) override;
  int32_t SendOutgoingData(const EncodedAudioFrame &, int) override { return 0; }

  std::map<int, std::unique_ptr<TestRtpRtcp>> modules;
  int destroyed = 0;
};

} // namespace webrtc

#endif // VIDEO_ENGINE_TEST_CHANNEL_PARTS_H_
