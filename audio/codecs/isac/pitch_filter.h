// The iSAC pitch filter: the encoder's pre-filter (and its lookahead form) takes a fractional-
// delay prediction of the past out of the signal, the decoder's post-filter puts it back. Lags
// and gains are interpolated across each 30 ms frame of four 60-sample sub-frames.
#ifndef AUDIO_CODECS_ISAC_PITCH_FILTER_H_
#define AUDIO_CODECS_ISAC_PITCH_FILTER_H_

#include <cstdint>

namespace webrtc {

constexpr int kIsacPitchHistory = 190;
constexpr int kIsacPitchFrame = 240;
constexpr int kIsacPitchLookahead = 24;

enum IsacPitchFilterType : int16_t {
  kIsacPitchPreFilter = 1,
  kIsacPitchLookaheadFilter = 2, // pre-filter, then 24 more samples with the last lag and gain
  kIsacPitchPostFilter = 4,      // gains raised by 1.3
};

struct IsacPitchFilterState {
  int16_t buffer[kIsacPitchHistory];
  int16_t damping[5];
  int16_t oldLag;  // Q7
  int16_t oldGain; // Q12
};

void IsacDsp_ResetPitchFilter(IsacPitchFilterState *state);
// in/out: 240 samples (264 for the lookahead form). lags: Q7, kept inside the history;
// gains: Q12. Any other type leaves out untouched.
void IsacDsp_PitchFilter(const int16_t *in, int16_t *out, IsacPitchFilterState *state,
                         const int16_t lags[4], const int16_t gains[4], int16_t type);

} // namespace webrtc

#endif // AUDIO_CODECS_ISAC_PITCH_FILTER_H_
