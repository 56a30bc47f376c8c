// The iSAC two-band filter banks: the second-order high-pass stages, the all-pass branch pair,
// the analysis split of 480 samples into two 240-sample bands (plus 24 lookahead samples), the
// synthesis combination and the decimation by two of the pitch analysis. Integer arithmetic
// with explicit saturation; each state belongs to one stream on one thread.
#ifndef AUDIO_CODECS_ISAC_FILTER_BANKS_H_
#define AUDIO_CODECS_ISAC_FILTER_BANKS_H_

#include <cstdint>

namespace webrtc {

constexpr int kIsacBandSamples = 240;
constexpr int kIsacLookahead = 24;

struct IsacAnalysisBankState {
  int32_t upper_allpass[4]; // two used
  int32_t lower_allpass[4]; // two used
  int16_t upper_lookahead[kIsacLookahead];
  int16_t lower_lookahead[kIsacLookahead];
  int32_t high_pass[2];
};

struct IsacSynthesisBankState {
  int32_t lower_allpass[2];
  int32_t upper_allpass[2];
  int32_t high_pass1[2];
  int32_t high_pass2[2];
};

// The all-pass coefficients (Q15) of the two branches and the high-pass stages, each four Q30
// coefficients A1, A2, B1, B2 as (low, high) halves.
extern const int16_t kIsacUpperAllpass[2];
extern const int16_t kIsacLowerAllpass[2];
extern const int16_t kIsacInputHighPass[8];
extern const int16_t kIsacOutputHighPass1[8];
extern const int16_t kIsacOutputHighPass2[8];

void IsacDsp_HighPass(int16_t *x, int16_t n, const int16_t coef[8], int32_t state[2]);
void IsacDsp_AllpassPair(int16_t *a, int16_t *b, const int16_t coef_a[2], const int16_t coef_b[2],
                         int16_t n, int32_t state_a[2], int32_t state_b[2]);
// 480 samples into low and high bands of 240 samples followed by 24 lookahead samples.
void IsacDsp_SplitBands(const int16_t in[480], int16_t low[264], int16_t high[264],
                        IsacAnalysisBankState *state);
// Branches a and b (filtered in place) back into 480 samples.
void IsacDsp_CombineBands(int16_t a[240], int16_t b[240], int16_t out[480],
                          IsacSynthesisBankState *state);
// state: upper branch (2), lower branch (2), the previous frame's last sample.
void IsacDsp_DecimateByTwo(const int16_t in[240], int32_t state[5], int16_t out[120]);

} // namespace webrtc

#endif // AUDIO_CODECS_ISAC_FILTER_BANKS_H_
