// The video codecs by the numbers the encoder driver's parameters and the jitter buffer's frames
// use.
#ifndef VIDEO_CODING_VIDEO_CODEC_KIND_H_
#define VIDEO_CODING_VIDEO_CODEC_KIND_H_

#include <cstdint>

namespace webrtc {

enum VideoCodecKind : int32_t {
  kVideoCodecH264 = 0,
  kVideoCodecVP8 = 1,
  kVideoCodecUnknown = 2,
};

} // namespace webrtc

#endif // VIDEO_CODING_VIDEO_CODEC_KIND_H_
