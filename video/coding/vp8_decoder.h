// VP8 decoding over libvpx, with libvpx's own corruption report. Used on the decoder thread only.
#ifndef VIDEO_CODING_VP8_DECODER_H_
#define VIDEO_CODING_VP8_DECODER_H_

#include <memory>

#include "base/thread_checker.h"
#include "video/coding/video_decoder.h"

struct vpx_codec_ctx;

namespace webrtc {

class VP8Decoder : public VideoDecoder {
public:
  VP8Decoder();
  ~VP8Decoder() override;
  VP8Decoder(const VP8Decoder &) = delete;
  VP8Decoder &operator=(const VP8Decoder &) = delete;

  bool InitDecode() override;
  bool Decode(const VCMEncodedFrame &frame, VideoFrame **picture, bool *damaged) override;

private:
  void Close();

  bool initialised_ = false;
  std::unique_ptr<vpx_codec_ctx> context_;
  bool context_open_ = false;
  VideoFrame output_{kVideoI420};
  talk_base::ThreadChecker owner_{"VP8Decoder"};
};

} // namespace webrtc

#endif // VIDEO_CODING_VP8_DECODER_H_
