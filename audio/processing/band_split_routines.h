// The two-band QMF split and join of webrtc-audio-processing: a 32 kHz block into 16 kHz low
// and high bands and back. Each filter state is six words, zero to start. Any thread.
#ifndef AUDIO_PROCESSING_BAND_SPLIT_ROUTINES_H_
#define AUDIO_PROCESSING_BAND_SPLIT_ROUTINES_H_

#include <cstddef>
#include <cstdint>

namespace webrtc {

constexpr int kQmfStateWords = 6;

struct BandSplitRoutines {
  // WebRtcSpl_AnalysisQMF: `in_length` samples in, in_length / 2 per band out.
  void (*analysis)(const int16_t *in, size_t in_length, int16_t *low_band, int16_t *high_band,
                   int32_t *state1, int32_t *state2);
  // WebRtcSpl_SynthesisQMF: 2 * band_length samples out.
  void (*synthesis)(const int16_t *low_band, const int16_t *high_band, size_t band_length,
                    int16_t *out, int32_t *state1, int32_t *state2);

  // Null when the library or a routine is missing.
  static const BandSplitRoutines *Get();
};

} // namespace webrtc

#endif // AUDIO_PROCESSING_BAND_SPLIT_ROUTINES_H_
