#include "audio/voice_engine/decoding_statistics.h"

#include <algorithm>

namespace webrtc {
namespace {

uint16_t Saturated(int64_t value) {
  return static_cast<uint16_t>(std::clamp<int64_t>(value, 0, UINT16_MAX));
}

} // namespace

void FillDecodingStatistics(const JitterAndLostStatistics &jitter,
                            const AudioConcealmeantStatistics &concealment,
                            DecodingStatistics &current, DecodingStatistics &timing) {
  current.current_buffer_size_ms = Saturated(jitter.mean_spread_ms);
  current.preferred_buffer_size_ms = Saturated(jitter.largest_spread_ms);
  current.packet_loss_rate = Saturated(jitter.samples);
  current.expand_rate = Saturated(jitter.lost_packets);
  current.accelerate_rate = Saturated(jitter.loss_runs);
  current.preemptive_rate = Saturated(jitter.duplicates_near);
  timing.current_buffer_size_ms = Saturated(concealment.normal_ms);
  timing.preferred_buffer_size_ms = Saturated(concealment.accelerated_input_ms);
  timing.packet_loss_rate = Saturated(concealment.accelerated_output_ms);
  timing.expand_rate = Saturated(concealment.slowed_input_ms);
  timing.accelerate_rate = Saturated(concealment.slowed_output_ms);
  timing.preemptive_rate = Saturated(concealment.concealed_ms);
}

} // namespace webrtc
