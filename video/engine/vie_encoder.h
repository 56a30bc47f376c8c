// The one send path of the video engine, shared by every channel: captured frames (capture
// thread) are decimated, sized and timed here and encoded by the driver on "v.encoder"; the
// encoded pictures go to the video RTP/RTCP manager on the network thread, which sends them over
// every sending channel's module and returns their peers' feedback (network thread). The call
// engine's threads configure it.
#ifndef VIDEO_ENGINE_VIE_ENCODER_H_
#define VIDEO_ENGINE_VIE_ENCODER_H_

#include <atomic>
#include <cstdint>
#include <memory>

#include "base/cpu_wrapper.h"
#include "base/critical_section_wrapper.h"
#include "base/thread.h"
#include "media/video_codec.h"
#include "rtp_rtcp/rtp_rtcp_mgr.h"
#include "video/coding/media_optimization.h"
#include "video/coding/video_decimator.h"
#include "video/coding/vie_frame_callback.h"
#include "video/engine/video_engine.h"
#include "video/engine/vie_channel_parts.h"
#include "video/engine/vie_send_rules.h"

namespace webrtc {

class ViEEncoder : public ViEFrameCallback, public RtpVideoFeedback, public GenericEncoderObserver {
public:
  static constexpr uint32_t kMinKbps = 30;
  static constexpr uint32_t kMaxKbps = 4000;
  static constexpr uint32_t kKeyRequestSpacingMs = 300;

  enum FrameTypeRequest : int32_t { kNoRequest = 0, kKeyFrame = 3, kDeltaFrame = 4 };

  ViEEncoder(VideoEngineObserver *owner, talk_base::Thread *network, const ViEEngineParts &parts);
  ~ViEEncoder() override;
  ViEEncoder(const ViEEncoder &) = delete;
  ViEEncoder &operator=(const ViEEncoder &) = delete;

  // False for a codec without payload type or one that cannot be encoded.
  bool SetEncoder(const VideoCodec &codec, uint32_t frame_rate);
  // The module of channel `channel_id`, owned by the manager; null when it cannot be made.
  RtpRtcp *CreateRtpModule(int32_t channel_id);
  void DestroyRtpModule(int32_t channel_id);

  void Start();
  void Stop();
  bool started() const { return started_.load(); }
  void RequestKeyFrame() { frame_type_request_.store(kKeyFrame); }

  // ViEFrameCallback, on the capture thread.
  void DeliverFrame(const VideoFrame &frame) override;
  void TakeFrame(VideoFrame &frame) override;
  // RtpVideoFeedback, on the network thread.
  void OnKeyFrameRequest() override;
  void OnSentBytes(int32_t module_id, int32_t bytes) override;
  void OnTargetBitrate(uint32_t bits_per_second, uint32_t rtt_ms) override;
  void OnPictureLoss(uint8_t picture_id, uint64_t full_picture_id) override;
  void OnReferencePictureAck(uint16_t picture_id) override;
  // GenericEncoderObserver, on the encoder thread.
  void OnEncodedFrame(const EncodedFrameInfo &info, const EncodedImage &image, const uint8_t *data,
                      size_t length, const RTPFragmentationHeader *fragmentation) override;

  int32_t frame_type_request() const { return frame_type_request_.load(); }
  uint32_t max_kbps() const;
  uint32_t decimator_max_frame_rate() const;
  uint32_t dropped_frames() const;

private:
  // A key frame when the last accepted request is old enough.
  void AcceptKeyRequest(uint32_t now_ms);
  // False drops the frame.
  // `taken`: the frame itself, when its buffer may be swapped into the encoder; null: copied.
  void Encode(const VideoFrame &frame, VideoFrame *taken);
  bool PrepareParams(const VideoFrame &frame, bool congested, int feedback_mode,
                     VideoEncodeParams *params);
  void ResizeTo(uint32_t width, uint32_t height, uint32_t target_kbps);

  VideoEngineObserver *const owner_;
  std::unique_ptr<RtpRtcpMgr> rtp_manager_;
  std::unique_ptr<talk_base::Thread> encoder_thread_;
  std::unique_ptr<CriticalSectionWrapper> lock_;
  std::unique_ptr<ViEEncoderDriver> driver_;
  std::atomic<uint32_t> last_key_request_ms_{0};
  VideoCodec codec_;
  uint32_t max_kbps_ = kMaxKbps;
  uint32_t decimator_fps_ = 0;
  std::atomic<int32_t> frame_type_request_{kNoRequest};
  uint32_t out_width_ = 0;
  uint32_t out_height_ = 0;
  VCMMediaOptimization media_opt_;
  VPMVideoDecimator decimator_;
  std::unique_ptr<CpuWrapper> cpu_;
  SpeedAdjust speed_;
  LowRateWatch low_rate_;
  DropRun drops_;
  // Since the last size decision (the media optimisation reads and clears it), and in all.
  uint32_t dropped_frames_ = 0;
  uint32_t dropped_total_ = 0;
  std::atomic<bool> started_{false};
  std::atomic<bool> flush_on_key_{false};
  // The frame handed to the driver, which swaps its buffer.
  VideoFrame outgoing_;
};

} // namespace webrtc

#endif // VIDEO_ENGINE_VIE_ENCODER_H_
