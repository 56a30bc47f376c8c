// VP8 encoding over libvpx in real time, one thread, constant bit rate, with the driver's
// reference flags passed to libvpx per frame. Used on the encoder thread only.
#ifndef VIDEO_CODING_VP8_ENCODER_H_
#define VIDEO_CODING_VP8_ENCODER_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "base/thread_checker.h"
#include "video/coding/video_encoder.h"

struct vpx_codec_ctx;
struct vpx_codec_enc_cfg;
struct vpx_image;

namespace webrtc {

class VP8Encoder : public VideoEncoder {
public:
  explicit VP8Encoder(VideoEncoderObserver *observer);
  ~VP8Encoder() override;
  VP8Encoder(const VP8Encoder &) = delete;
  VP8Encoder &operator=(const VP8Encoder &) = delete;

  bool InitEncode(const VideoCodec &settings, int32_t instance) override;
  int32_t Encode(int32_t flags, const VideoFrame &frame) override;
  bool SetRates(uint32_t kbps, uint32_t frame_rate, int32_t fixed_quantiser) override;

  // What libvpx answered to the extra control (number 45) at the last InitEncode.
  int extra_control_result() const { return extra_control_result_; }

private:
  VideoEncoderObserver *const observer_;
  uint32_t max_bit_rate_ = 0;
  uint32_t target_bit_rate_ = 0;
  uint32_t frame_rate_ = 30;
  bool initialised_ = false;
  int32_t cpu_use_ = -6;
  uint32_t max_intra_percent_ = 300;
  uint32_t extra_control_value_ = 65539;
  int extra_control_result_ = 0;
  std::unique_ptr<vpx_codec_ctx> context_;
  std::unique_ptr<vpx_codec_enc_cfg> config_;
  vpx_image *image_ = nullptr;
  bool context_open_ = false;
  // libvpx's own error state counts only the calls whose results matter: the controls leave
  // theirs in the context even when, like control 45, they are meant to be ignored.
  bool last_call_failed_ = false;
  std::vector<uint8_t> output_;
  std::unique_ptr<RTPFragmentationHeader> fragmentation_;
  talk_base::ThreadChecker owner_{"VP8Encoder"};
};

} // namespace webrtc

#endif // VIDEO_CODING_VP8_ENCODER_H_
