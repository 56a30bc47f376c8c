// The receive-side records of a video channel: the arrival jitter and loss report of its stream
// and its decoder's timing. Plain values, copied out under the channel's locks.
#ifndef VIDEO_ENGINE_VIE_RECEIVE_STATISTICS_H_
#define VIDEO_ENGINE_VIE_RECEIVE_STATISTICS_H_

#include <cstdint>

#include "media/receive_statistics.h"

namespace webrtc {

struct VideoDecoderStatistics {
  int32_t frames_decoded = 0;
  int32_t longest_decode_ms = 0;
  int32_t decode_time_sum_ms = 0;
  int32_t longest_interval_ms = 0;
  int32_t interval_sum_ms = 0;
  int32_t previous_start_ms = 0;
  int32_t current_start_ms = 0;
};

} // namespace webrtc

#endif // VIDEO_ENGINE_VIE_RECEIVE_STATISTICS_H_
