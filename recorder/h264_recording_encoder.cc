#include <cstdlib>
#include <vector>

#include "recorder/recording_encoder.h"
#include "video/h264/encoder/sw_h264_encoder.h"

namespace voip2 {
namespace {

constexpr int32_t kKeyInterval = 30;
constexpr int32_t kSpeed = 6;

class H264RecordingEncoder : public RecordingEncoder {
public:
  explicit H264RecordingEncoder(RecordingEncoderObserver *observer) : observer_(observer) {}
  ~H264RecordingEncoder() override { Stop(); }

  // A fresh codec: the next picture comes with its parameter sets, as a new file needs.
  void Start() override { Stop(); }
  void Stop() override {
    persistent_.clear();
    persistent_.shrink_to_fit();
    scratch_.clear();
    scratch_.shrink_to_fit();
    width_ = height_ = 0;
  }
  void OnReferencePictureAck(uint16_t) override {}

  void Encode(const webrtc::VideoEncodeParams &params, const webrtc::VideoFrame &frame) override {
    const int32_t width = static_cast<int32_t>(frame.width);
    const int32_t height = static_cast<int32_t>(frame.height);
    if (frame.length < webrtc::I420BufferSize(frame.width, frame.height) ||
        !Configure(width, height))
      return;
    SwH264FrameParams frame_params = {};
    frame_params.speed = kSpeed;
    frame_params.frame_type = force_idr_ ? kSwH264FrameIdr : kSwH264FrameAuto;
    const int32_t rate = params.frame_rate > 0 ? params.frame_rate : 30;
    frame_params.target_bytes = params.target_bit_rate * 1000 / 8 / rate;
    if (params.fixed_quantiser > 0) {
      frame_params.qp_min = params.fixed_quantiser;
      frame_params.qp_max = params.fixed_quantiser;
    }
    const uint32_t chroma_width = (frame.width + 1) / 2;
    const uint32_t luma_size = frame.width * frame.height;
    const uint32_t chroma_size = chroma_width * ((frame.height + 1) / 2);
    SwH264Picture picture = {
        {frame.buffer, frame.buffer + luma_size, frame.buffer + luma_size + chroma_size},
        {width, static_cast<int32_t>(chroma_width), static_cast<int32_t>(chroma_width)}};
    const uint8_t *nal = nullptr;
    int32_t nal_length = 0;
    if (SwH264EncodeFrame(persistent_.data(), scratch_.data(), &frame_params, &picture, &nal,
                          &nal_length) != kSwH264EncoderOk ||
        nal_length <= 0)
      return;
    force_idr_ = false;
    webrtc::EncodedImage image;
    image.width = frame.width;
    image.height = frame.height;
    image.timestamp = frame.timestamp;
    observer_->OnEncodedFrame(picture_id_++, image, nal, static_cast<size_t>(nal_length));
  }

private:
  bool Configure(int32_t width, int32_t height) {
    if (width == width_ && height == height_ && !persistent_.empty())
      return true;
    Stop();
    SwH264EncoderConfig config = {};
    config.width = width;
    config.height = height;
    config.key_interval = kKeyInterval;
    config.copy_input = 1;
    config.layer_count = 1;
    config.thread_count = 1;
    size_t persistent_size = 0;
    size_t scratch_size = 0;
    if (SwH264EncoderQuerySizes(&config, &persistent_size, &scratch_size) != kSwH264EncoderOk)
      return false;
    persistent_.assign(persistent_size, 0);
    scratch_.assign(scratch_size, 0);
    if (SwH264EncoderInit(persistent_.data(), &config) != kSwH264EncoderOk) {
      Stop();
      return false;
    }
    width_ = width;
    height_ = height;
    force_idr_ = true;
    return true;
  }

  RecordingEncoderObserver *const observer_;
  std::vector<uint8_t> persistent_;
  std::vector<uint8_t> scratch_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  bool force_idr_ = true;
  uint16_t picture_id_ = 0;
};

} // namespace

std::unique_ptr<RecordingEncoder> CreateH264RecordingEncoder(RecordingEncoderObserver *observer) {
  return std::make_unique<H264RecordingEncoder>(observer);
}

} // namespace voip2
