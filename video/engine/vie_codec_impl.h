// The codec sub-interface of one video engine: the two codecs it sends and the send codec.
// Any of the call engine's threads.
#ifndef VIDEO_ENGINE_VIE_CODEC_IMPL_H_
#define VIDEO_ENGINE_VIE_CODEC_IMPL_H_

#include "video/engine/vie_codec.h"
#include "video/engine/vie_ref_count.h"
#include "video/engine/vie_shared_data.h"

namespace webrtc {

class ViECodecImpl : public ViECodec {
public:
  static constexpr int kMaxWidth = 1920;
  static constexpr int kMaxHeight = 1200;

  explicit ViECodecImpl(ViESharedData &shared) : shared_(shared) {}

  ViERefCount &ref_count() { return ref_count_; }

  int Release() override;
  int NumberOfCodecs() override;
  int GetCodec(int index, VideoCodec &codec) override;
  int SetSendCodec(const VideoCodec &codec, uint32_t frame_rate) override;

private:
  ViESharedData &shared_;
  ViERefCount ref_count_;
};

} // namespace webrtc

#endif // VIDEO_ENGINE_VIE_CODEC_IMPL_H_
