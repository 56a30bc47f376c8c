// The video encoder's check report as the call statistics keep it: eleven numbers whose order
// the report fixes.
#ifndef MEDIA_VIDEO_ENCODER_STAT_H_
#define MEDIA_VIDEO_ENCODER_STAT_H_

#include <array>
#include <cstdint>

namespace webrtc {

struct VideoEncoderStat {
  std::array<int32_t, 11> values{};
};

} // namespace webrtc

#endif // MEDIA_VIDEO_ENCODER_STAT_H_
