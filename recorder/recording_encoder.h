// The video encoder a recording runs on the writer's thread: it takes an upright I420 picture
// with the recording's parameters and hands each encoded Annex-B access unit to its observer
// before Encode returns. Replaceable, so that the writer's tests can feed canned access units.
#ifndef RECORDER_RECORDING_ENCODER_H_
#define RECORDER_RECORDING_ENCODER_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "video/coding/encoded_frame.h"
#include "video/coding/generic_encoder.h"
#include "video/coding/video_frame.h"

namespace voip2 {

class RecordingEncoderObserver {
public:
  virtual void OnEncodedFrame(uint16_t picture_id, const webrtc::EncodedImage &image,
                              const uint8_t *data, size_t length) = 0;

protected:
  ~RecordingEncoderObserver() = default;
};

class RecordingEncoder {
public:
  virtual ~RecordingEncoder() = default;
  // Start makes the next picture an IDR picture; Stop releases the codec.
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual void Encode(const webrtc::VideoEncodeParams &params, const webrtc::VideoFrame &frame) = 0;
  virtual void OnReferencePictureAck(uint16_t picture_id) = 0;
};

using RecordingEncoderFactory =
    std::function<std::unique_ptr<RecordingEncoder>(RecordingEncoderObserver *observer)>;

// Our software H.264 encoder, one slice, an IDR picture every 30 pictures.
std::unique_ptr<RecordingEncoder> CreateH264RecordingEncoder(RecordingEncoderObserver *observer);

} // namespace voip2

#endif // RECORDER_RECORDING_ENCODER_H_
