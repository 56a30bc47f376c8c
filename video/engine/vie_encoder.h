// The one send path of the video engine, shared by every channel: it owns the video RTP/RTCP
// manager on the network thread (one module per channel), the accepted send codec and the
// rates derived from it. The call engine's threads configure it; feedback arrives on the network
// thread, frames on the capture thread.
#ifndef VIDEO_ENGINE_VIE_ENCODER_H_
#define VIDEO_ENGINE_VIE_ENCODER_H_

#include <atomic>
#include <cstdint>
#include <memory>

#include "base/critical_section_wrapper.h"
#include "media/video_codec.h"
#include "rtp_rtcp/rtp_rtcp_mgr.h"
#include "video/coding/media_optimization.h"
#include "video/coding/video_decimator.h"
#include "video/engine/video_engine.h"
#include "video/engine/vie_channel_parts.h"

namespace webrtc {

class ViEEncoder {
public:
  static constexpr uint32_t kMinKbps = 30;
  static constexpr uint32_t kMaxKbps = 4000;

  enum FrameTypeRequest : int32_t { kNoRequest = 0, kKeyFrame = 3, kDeltaFrame = 4 };

  ViEEncoder(VideoEngineObserver *owner, talk_base::Thread *network, const ViEEngineParts &parts);
  ~ViEEncoder();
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
  // A peer's request: taken only when the last accepted one is at least 300 ms old.
  void OnKeyFrameRequest(uint32_t now_ms);

  int32_t frame_type_request() const { return frame_type_request_.load(); }
  uint32_t max_kbps() const;
  uint32_t decimator_max_frame_rate() const;

private:
  VideoEngineObserver *const owner_;
  std::unique_ptr<RtpRtcpMgr> rtp_manager_;
  std::unique_ptr<CriticalSectionWrapper> lock_;
  std::atomic<uint32_t> last_key_request_ms_{0};
  VideoCodec codec_;
  uint32_t max_kbps_ = kMaxKbps;
  uint32_t decimator_fps_ = 0;
  std::atomic<int32_t> frame_type_request_{kNoRequest};
  uint32_t out_width_ = 0;
  uint32_t out_height_ = 0;
  VCMMediaOptimization media_opt_;
  VPMVideoDecimator decimator_;
  uint32_t low_rate_since_ms_ = 0;
  std::atomic<bool> started_{false};
};

} // namespace webrtc

#endif // VIDEO_ENGINE_VIE_ENCODER_H_
