#include "video/engine/vie_encoder.h"

#include <algorithm>

namespace webrtc {

ViEEncoder::ViEEncoder(VideoEngineObserver *owner, talk_base::Thread *network,
                       const ViEEngineParts &parts)
    : owner_(owner),
      rtp_manager_(parts.create_rtp_manager ? parts.create_rtp_manager(network) : nullptr),
      lock_(CriticalSectionWrapper::CreateCriticalSection()) {
  media_opt_.Reset();
}

ViEEncoder::~ViEEncoder() = default;

bool ViEEncoder::SetEncoder(const VideoCodec &codec, uint32_t frame_rate) {
  if (codec.plType == 0 || codec.codecType == 2)
    return false;
  const uint32_t fps = std::max<uint32_t>(frame_rate, 5);
  const uint32_t area = static_cast<uint32_t>(codec.width) * codec.height;
  const int32_t full_rate = VCMMediaOptimization::RequiredBitrate(area, fps, codec.complexity);
  const int32_t quarter_rate =
      VCMMediaOptimization::RequiredBitrate(area / 4, fps, codec.complexity);
  const uint32_t max_rate =
      std::max<uint32_t>(std::min<int32_t>(full_rate, static_cast<int32_t>(kMaxKbps)), kMinKbps);
  const uint32_t start_rate = std::max<uint32_t>(
      std::min<int64_t>(quarter_rate, static_cast<int64_t>(max_rate)), kMinKbps);
  CriticalSectionScoped guard(lock_.get());
  max_kbps_ = max_rate;
  out_width_ = codec.width;
  out_height_ = codec.height;
  decimator_fps_ = fps;
  decimator_.SetMaxFrameRate(fps);
  low_rate_since_ms_ = 0;
  codec_ = codec;
  media_opt_.Restart(start_rate);
  return true;
}

RtpRtcp *ViEEncoder::CreateRtpModule(int32_t channel_id) {
  return rtp_manager_ ? rtp_manager_->CreateRtpRtcp(channel_id) : nullptr;
}

void ViEEncoder::DestroyRtpModule(int32_t channel_id) {
  if (rtp_manager_)
    rtp_manager_->DestroyRtpRtcp(channel_id);
}

void ViEEncoder::Start() { started_.store(true); }

void ViEEncoder::Stop() { started_.store(false); }

void ViEEncoder::OnKeyFrameRequest(uint32_t now_ms) {
  const uint32_t last = last_key_request_ms_.load();
  if (last != 0 && now_ms - last < 300)
    return;
  frame_type_request_.store(kKeyFrame);
  last_key_request_ms_.store(now_ms);
}

uint32_t ViEEncoder::max_kbps() const {
  CriticalSectionScoped guard(lock_.get());
  return max_kbps_;
}

uint32_t ViEEncoder::decimator_max_frame_rate() const {
  CriticalSectionScoped guard(lock_.get());
  return decimator_fps_;
}

} // namespace webrtc
