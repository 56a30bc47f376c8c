// One encoded picture as the codec wrappers produce it and the decoder takes it, and the
// received frame the jitter buffer hands the decoder driver. Plain values.
#ifndef VIDEO_CODING_ENCODED_FRAME_H_
#define VIDEO_CODING_ENCODED_FRAME_H_

#include <cstddef>
#include <cstdint>

#include "media/video_frame_type.h"

namespace webrtc {

struct EncodedImage {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t timestamp = 0;                // 90 kHz
  int32_t frame_type = kVideoFrameDelta; // VideoFrameType
  uint8_t layer_flag = 0;
  int32_t rotation = 0; // degrees
  bool golden_refreshed = false;
  int32_t encode_time_ms = 0;
  uint8_t *buffer = nullptr;
  size_t length = 0;
  size_t size = 0; // capacity of buffer
};

class VCMEncodedFrame : public EncodedImage {
public:
  virtual ~VCMEncodedFrame() = default;

  int64_t arrival_time_ms = 0; // of the first packet
  bool first_packet_resent = false;
  uint8_t payload_type = 0;
  int32_t picture_id = -1;
  int32_t layer_index = -1; // the sender's key-frame index, -1 for none
  uint8_t previous_layer_flag = 0;
};

} // namespace webrtc

#endif // VIDEO_CODING_ENCODED_FRAME_H_
