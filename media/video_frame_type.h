// The kinds of encoded video frame, as the encoder, the RTP writers and parsers and the jitter
// buffer number them.
#ifndef MEDIA_VIDEO_FRAME_TYPE_H_
#define MEDIA_VIDEO_FRAME_TYPE_H_

#include <cstdint>

namespace webrtc {

enum VideoFrameType : int32_t {
  kVideoFrameKey = 3,
  kVideoFrameDelta = 4,
  // A predicted frame that refreshed a long-term reference.
  kVideoFrameGolden = 5,
};

} // namespace webrtc

#endif // MEDIA_VIDEO_FRAME_TYPE_H_
