// How a decoding module played its audio: milliseconds at normal speed, sped up, slowed down
// and concealed, and where its jitter buffer stood. Plain records; the counters run from the
// module's creation.
#ifndef AUDIO_CODING_CONCEALMENT_STATISTICS_H_
#define AUDIO_CODING_CONCEALMENT_STATISTICS_H_

#include <cstdint>

namespace webrtc {

struct AudioConcealmeantStatistics {
  uint32_t normal_ms = 0;
  uint32_t accelerated_input_ms = 0;
  uint32_t accelerated_output_ms = 0;
  uint32_t slowed_input_ms = 0;
  uint32_t slowed_output_ms = 0;
  uint32_t concealed_ms = 0;
};

// The jitter buffer's own figures: its target delay and the span of audio it held at the last
// request, and how many 10 ms requests found it in each play-out state.
struct JitterBufferStatistics {
  int32_t target_ms = 0;
  int32_t buffered_ms = 0;
  uint32_t slow_down_requests = 0;
  uint32_t normal_requests = 0;
  uint32_t accelerate_requests = 0;
  uint32_t accelerate_fast_requests = 0;
};

} // namespace webrtc

#endif // AUDIO_CODING_CONCEALMENT_STATISTICS_H_
