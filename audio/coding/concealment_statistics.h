// How a decoding module played its audio: milliseconds at normal speed, sped up, slowed down
// and concealed. A plain record; the counters run from the module's creation.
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

} // namespace webrtc

#endif // AUDIO_CODING_CONCEALMENT_STATISTICS_H_
