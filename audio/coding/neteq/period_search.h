// The pitch-period search of the audio time-stretcher: a time-domain search over the held audio
// for the lag at which the signal repeats best, and how alike the last two periods are. Pure
// functions on one contiguous history block; any thread.
#ifndef AUDIO_CODING_NETEQ_PERIOD_SEARCH_H_
#define AUDIO_CODING_NETEQ_PERIOD_SEARCH_H_

#include <cstdint>

namespace webrtc::neteq {

// Samples of history the search looks at; the newest sample is the last one.
constexpr int kHistorySamples = 912;
// The longest period searched for at any rate.
constexpr int kMaxPeriodSamples = 440;

struct PeriodEstimate {
  int period = 0;
  // Q31; the upper 16 bits give the repetition gain in Q15 (1 for a perfect repetition).
  int32_t similarity = 0;
};

int MinPeriod(int rate_hz);
int MaxPeriod(int rate_hz);

// Searches `history` (kHistorySamples samples, newest last) for the pitch period.
PeriodEstimate FindPeriod(const int16_t *history, int rate_hz);

} // namespace webrtc::neteq

#endif // AUDIO_CODING_NETEQ_PERIOD_SEARCH_H_
