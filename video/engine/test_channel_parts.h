// Stand-ins for what a video channel builds on, for the engine's tests: a stream decoder that
// keeps the payloads it is given, a render stream whose pull step the test runs, a lip-sync
// interface with scripted answers and an RTP module with scripted parse results.
#ifndef VIDEO_ENGINE_TEST_CHANNEL_PARTS_H_
#define VIDEO_ENGINE_TEST_CHANNEL_PARTS_H_

#include <chrono>
#include <condition_variable>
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
  };

  explicit TestStreamDecoder(ViEDecodedFrameObserver *observer) : observer_(observer) {}

  int32_t IncomingPacket(const uint8_t *payload, size_t length, const WebRtcRTPHeader &header,
                         int64_t now_ms, VideoStreamState *state) override;
  void GetStatistics(JitterAndLostStatistics *jitter_out,
                     VideoDecoderStatistics *decoder) const override;
  void SetReceiveFlag(int32_t bits) override { receive_flag = bits; }

  // Hands a picture to the channel as the decoding thread would.
  void Decode(VideoFrame *picture) { observer_->DeliverDecodedFrame(picture); }

  std::vector<Payload> payloads;
  JitterAndLostStatistics jitter;
  int32_t receive_flag = 0;
  // Answered for every packet.
  bool request_key_frame = false;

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
  int32_t FramesDropped() override { return frames_dropped; }

  // One turn of the pull step: asks the render base and hands every stored picture on.
  int Pull();

  int32_t start_result = 0;
  int32_t frames_dropped = 0;
  bool stopped = false;

private:
  IncomingVideoStreamBufCallback *callback_;
  std::mutex lock_;
  std::vector<VideoFrame> frames_;
};

// Keeps the parameters of every frame it is asked to encode.
class TestEncoderDriver : public ViEEncoderDriver {
public:
  void Start() override { running = true; }
  void Stop() override { running = false; }
  void Encode(const VideoEncodeParams &params, VideoFrame *frame) override {
    std::lock_guard<std::mutex> guard(lock);
    encoded.push_back(params);
    timestamps.push_back(frame->timestamp);
    arrived.notify_all();
  }
  // Waits at most `timeout_ms` of real time for `count` encoded frames.
  bool WaitForEncoded(size_t count, int timeout_ms);
  void OnReferencePictureAck(int32_t picture_id) override { acked = picture_id; }
  void OnPictureLoss(int32_t picture_id) override { lost = picture_id; }
  void SetRoundTripTime(int32_t rtt_ms) override { rtt = rtt_ms; }

  std::mutex lock;
  std::condition_variable arrived;
  bool running = false;
  std::vector<VideoEncodeParams> encoded;
  std::vector<uint32_t> timestamps;
  int32_t acked = -1;
  int32_t lost = -1;
  int32_t rtt = -1;
};

// Creators that keep a pointer to every part they made (the engine owns them).
class TestRtpRtcpMgr;

struct TestChannelParts {
  ViEEngineParts Parts();

  TestRtpRtcpMgr *rtp_manager = nullptr;
  TestEncoderDriver *encoder_driver = nullptr;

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
  int32_t SendFeedback(const VideoStreamState *state, uint8_t payload_type,
                       uint32_t) override {
    feedback.push_back({state->send_key_frame_request, payload_type});
    return 0;
  }
  void GetStatistics(BwEstimatorStatisticReport &) override {}
  void GetStatistics(BwEstimatorStatisticReport &report,
                     VideoRetransmitStatistics &retransmits) override {
    report.average_rtt_ms = 42;
    retransmits.requested = 3;
  }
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
  struct Feedback {
    bool key_frame_request;
    uint8_t payload_type;
  };
  std::vector<Feedback> feedback;
  Transport *transport = nullptr;
  bool sending = false;
  uint32_t mode = 0;
};

// Hands out scripted modules; keeps them by channel id.
class TestRtpRtcpMgr : public RtpRtcpMgr {
public:
  struct Rates {
    uint32_t start_kbps, min_kbps, max_kbps;
  };

  void Shutdown() override {}
  RtpRtcp *CreateRtpRtcp(int channel_id, uint32_t start_kbps, uint32_t min_kbps,
                         uint32_t max_kbps) override;
  void DestroyRtpRtcp(int channel_id) override;
  int32_t RegisterAudioFeedback(RtpAudioFeedback *) override { return 0; }
  int32_t RegisterVideoFeedback(RtpVideoFeedback *registered) override {
    video_feedback = registered;
    return 0;
  }
  int32_t SendOutgoingData(const EncodedAudioFrame &, int) override { return 0; }
  int32_t SendOutgoingVideo(uint8_t, uint32_t, const uint8_t *, uint32_t,
                            const RTPFragmentationHeader *, const EncodedFrameInfo &) override {
    ++sent_frames;
    return 0;
  }
  void SetSendParams(uint32_t start_kbps, uint16_t min_kbps, uint16_t max_kbps) override {
    send_params = {start_kbps, min_kbps, max_kbps};
  }
  bool GetFeedbackState(int *mode) override {
    if (feedback_mode != 0)
      *mode = feedback_mode;
    return congested;
  }
  void FlushSendQueue(bool) override {}

  // What GetFeedbackState answers; mode 0 leaves the caller's (nothing sends).
  int feedback_mode = 0;
  bool congested = false;
  int sent_frames = 0;
  RtpVideoFeedback *video_feedback = nullptr;
  Rates send_params = {0, 0, 0};
  std::map<int, Rates> module_rates;

  std::map<int, std::unique_ptr<TestRtpRtcp>> modules;
  int destroyed = 0;
};

} // namespace webrtc

#endif // VIDEO_ENGINE_TEST_CHANNEL_PARTS_H_
