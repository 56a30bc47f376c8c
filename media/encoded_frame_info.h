// What the video encoder driver tells the RTP packet writer about one encoded frame, besides its
// bytes. A plain value.
#ifndef MEDIA_ENCODED_FRAME_INFO_H_
#define MEDIA_ENCODED_FRAME_INFO_H_

#include <cstdint>

#include "media/video_frame_type.h"

namespace webrtc {

struct EncodedFrameInfo {
  uint16_t picture_id = 0; // 15 bits used
  // 5 bits used; kNoKeyFrameIndex before the first key frame.
  uint16_t key_frame_index = 0;
  // A quarter turn is 64.
  uint8_t rotation = 0;
  uint8_t layer_flag = 0;
  uint8_t previous_layer_flag = 0;
  int32_t frame_type = 0; // VideoFrameType

  static constexpr uint16_t kNoKeyFrameIndex = 0xFFFF;
};

} // namespace webrtc

#endif // MEDIA_ENCODED_FRAME_INFO_H_
