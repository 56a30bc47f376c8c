// H.264 encoding over our software encoder: the driver's reference flags become the encoder's
// long-term slots, predicted frames alternate two layers, and each frame gets a byte budget from
// the target rate. Used on the encoder thread only.
#ifndef VIDEO_CODING_H264_ENCODER_H_
#define VIDEO_CODING_H264_ENCODER_H_

#include <cstdint>
#include <memory>

#include "base/thread_checker.h"
#include "video/coding/video_encoder.h"
#include "video/h264/encoder/sw_h264_encoder.h"
#include "video/h264/encoder/sw_h264_thread_pool.h"

namespace webrtc {

class H264Encoder : public VideoEncoder {
public:
  explicit H264Encoder(VideoEncoderObserver *observer);
  ~H264Encoder() override;
  H264Encoder(const H264Encoder &) = delete;
  H264Encoder &operator=(const H264Encoder &) = delete;

  bool InitEncode(const VideoCodec &settings, int32_t instance) override;
  int32_t Encode(int32_t flags, const VideoFrame &frame) override;
  bool SetRates(uint32_t kbps, uint32_t frame_rate, int32_t fixed_quantiser) override;
  void SetSpeed(int32_t speed) override;

  // The encoder's speed preset for a complexity or speed value.
  static int32_t SpeedPreset(int32_t value);
  // Workers for a picture size and rate on a machine of `processors` at `mhz` (0: unknown).
  static int32_t WorkerCount(uint32_t frame_rate, uint32_t width, uint32_t height,
                             uint32_t processors, uint32_t mhz);
  // The per-frame record the next Encode hands the encoder (for tests).
  const SwH264FrameParams &frame_params() const { return frame_params_; }
  int32_t worker_count() const { return config_.thread_count; }

private:
  struct FreeDeleter {
    void operator()(void *block) const;
  };
  void Release();
  // Fills the reference part of the per-frame record from the flags; returns the layer flag.
  bool ChooseReferences(int32_t flags);

  VideoEncoderObserver *const observer_;
  bool initialised_ = false;
  int32_t width_ = 0;
  int32_t height_ = 0;
  uint32_t max_bit_rate_ = 0;
  std::unique_ptr<void, FreeDeleter> persistent_;
  std::unique_ptr<void, FreeDeleter> scratch_;
  SwH264EncoderConfig config_ = {};
  SwH264FrameParams frame_params_ = {};
  SwH264ThreadPool *pool_ = nullptr;
  uint32_t target_bit_rate_ = 0;
  uint32_t frame_rate_ = 30;
  int32_t fixed_quantiser_ = 0;
  int32_t speed_preset_ = 3;
  uint32_t layer_counter_ = 0;
  int8_t reference_slots_[2] = {0, 0};
  bool single_reference_ = false;
  bool force_key_frame_ = false;
  bool slot1_valid_ = false;
  bool slot2_valid_ = false;
  talk_base::ThreadChecker owner_{"H264Encoder"};
};

} // namespace webrtc

#endif // VIDEO_CODING_H264_ENCODER_H_
