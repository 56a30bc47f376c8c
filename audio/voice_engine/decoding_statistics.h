// The voice engine's record of a channel's decoding: the receive jitter figures and the
// play-out times of its decoding module, in 16-bit fields as the engine's callers read them.
// A plain record and its conversion; any thread.
#ifndef AUDIO_VOICE_ENGINE_DECODING_STATISTICS_H_
#define AUDIO_VOICE_ENGINE_DECODING_STATISTICS_H_

#include <cstdint>

#include "audio/coding/concealment_statistics.h"
#include "media/receive_statistics.h"

namespace webrtc {

struct DecodingStatistics {
  uint16_t current_buffer_size_ms = 0;
  uint16_t preferred_buffer_size_ms = 0;
  uint16_t packet_loss_rate = 0;
  uint16_t expand_rate = 0;
  uint16_t accelerate_rate = 0;
  uint16_t preemptive_rate = 0;
};

// `current` takes the first six jitter figures (mean and largest spread, samples, lost packets,
// loss runs, near duplicates), `timing` the six play-out times in ms (normal, accelerated in and
// out, slowed in and out, concealed). Values past 65535 (a call longer than 65 s) stay at 65535.
void FillDecodingStatistics(const JitterAndLostStatistics &jitter,
                            const AudioConcealmeantStatistics &concealment,
                            DecodingStatistics &current, DecodingStatistics &timing);

} // namespace webrtc

#endif // AUDIO_VOICE_ENGINE_DECODING_STATISTICS_H_
