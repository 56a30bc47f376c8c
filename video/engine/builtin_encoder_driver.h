// The shared encoder's driver over video coding's VCMGenericEncoder.
#ifndef VIDEO_ENGINE_BUILTIN_ENCODER_DRIVER_H_
#define VIDEO_ENGINE_BUILTIN_ENCODER_DRIVER_H_

#include "video/coding/generic_encoder.h"
#include "video/engine/vie_channel_parts.h"

namespace webrtc {

// Adapts the engine's ViEEncoderDriver interface to an encoder that lives exactly as long as the
// driver.
class BuiltInEncoderDriver : public ViEEncoderDriver {
public:
  // Both pointers are handed on to the encoder; the driver itself keeps neither and deletes
  // neither.
  BuiltInEncoderDriver(GenericEncoderObserver *observer, talk_base::Thread *encoder_thread);

  void Start() override;
  void Stop() override;
  void Encode(const VideoEncodeParams &params, VideoFrame *frame) override;
  void OnReferencePictureAck(int32_t picture_id) override;
  void OnPictureLoss(int32_t picture_id) override;
  void SetRoundTripTime(int32_t rtt_ms) override;

private:
  VCMGenericEncoder encoder_;
};

} // namespace webrtc

#endif // VIDEO_ENGINE_BUILTIN_ENCODER_DRIVER_H_
