/*
 * Passes the engine's encoder calls unchanged to one VCMGenericEncoder held by value, with no
 * state or locking of its own. Encoded frames do not come back through these methods: the observer
 * given at construction goes straight to the encoder, as does the thread.
 */
#include "video/engine/builtin_encoder_driver.h"

namespace webrtc {

// The sending path: both references, no restart count, no periodic key frame.
BuiltInEncoderDriver::BuiltInEncoderDriver(GenericEncoderObserver *observer,
                                           talk_base::Thread *encoder_thread)
    : encoder_(observer, encoder_thread, false, false, 0) {}

void BuiltInEncoderDriver::Start() { encoder_.Start(); }

void BuiltInEncoderDriver::Stop() { encoder_.Stop(); }

void BuiltInEncoderDriver::Encode(const VideoEncodeParams &params, VideoFrame *frame) {
  encoder_.Encode(params, frame);
}

void BuiltInEncoderDriver::OnReferencePictureAck(int32_t picture_id) {
  encoder_.OnReferencePictureAck(picture_id);
}

void BuiltInEncoderDriver::OnPictureLoss(int32_t picture_id) {
  encoder_.OnPictureLoss(picture_id);
}

void BuiltInEncoderDriver::SetRoundTripTime(int32_t rtt_ms) {
  encoder_.SetRoundTripTime(rtt_ms);
}

} // namespace webrtc
