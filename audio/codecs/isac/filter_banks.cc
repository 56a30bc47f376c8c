/*
 * Splits frames into two half-rate bands, joins them again and halves the rate of a signal, using
 * cascaded first-order all-pass sections on alternate samples. Analysis high-passes, filters odd
 * and even samples apart and takes half their sum and difference; synthesis filters the two
 * branches, interleaves them and high-passes twice. Filter memory lives in the caller's state, so
 * the frames of a stream must arrive in order with the same state.
 */
#include "audio/codecs/isac/filter_banks.h"

#include <cstring>

namespace webrtc {

const int16_t kIsacUpperAllpass[2] = {1137, 12537};
const int16_t kIsacLowerAllpass[2] = {5059, 24379};
const int16_t kIsacInputHighPass[8] = {16189, -31932, 17243, 15562, -17186, -26748, -27476, 26296};
const int16_t kIsacOutputHighPass1[8] = {-1306, -32719, 11486, 16337, 26078, 8918, 3956, -8935};
const int16_t kIsacOutputHighPass2[8] = {-2953, -32546, 32233, 16166, 13217, 3383, -4597, -3473};

namespace {

int32_t Sat32(int64_t value) {
  return static_cast<int32_t>(value > INT32_MAX   ? INT32_MAX
                              : value < INT32_MIN ? INT32_MIN
                                                  : value);
}

int16_t Sat16(int64_t value) {
  return static_cast<int16_t>(value > INT16_MAX   ? INT16_MAX
                              : value < INT16_MIN ? INT16_MIN
                                                  : value);
}

// A Q30 coefficient given as (low, high) halves times a 32-bit state.
int64_t Q30Product(const int16_t *halves, int32_t state) {
  // Amounts to state * (high * 65536 + low) >> 32 with both halves signed, so the result has two
  // fraction bits fewer than the state. The halves 16189 and -31932 stand for about -1.949.
  return ((int64_t{state} * halves[1]) >> 16) + ((int64_t{state} * halves[0]) >> 32);
}

// Two first-order all-pass sections in cascade, in place.
void AllpassBranch(int16_t *x, int n, const int16_t coef[2], int32_t state[2]) {
  for (int i = 0; i < n; ++i) {
    int32_t input = x[i];
    for (int section = 0; section < 2; ++section) {
      const int32_t output = Sat32(int64_t{state[section]} + 2 * int64_t{coef[section]} * input);
      // The state is in Q16 and is updated from the truncated output. With coefficient 1137 and a
      // zero state, input 1000 gives 34 and leaves 65458684, so a following 0 gives 998.
      state[section] = Sat32(int64_t{input} * 65536 - 2 * int64_t{coef[section]} * (output >> 16));
      input = output >> 16;
    }
    x[i] = static_cast<int16_t>(input);
  }
}

} // namespace

void IsacDsp_HighPass(int16_t *x, int16_t n, const int16_t coef[8], int32_t state[2]) {
  for (int i = 0; i < n; ++i) {
    const int64_t feedforward = Q30Product(coef + 4, state[0]) + Q30Product(coef + 6, state[1]);
    const int64_t feedback = Q30Product(coef, state[0]) + Q30Product(coef + 2, state[1]);
    const int32_t input = x[i];
    // The states are in Q4 and the two sums in Q2. Shifting by 7 instead of 2 scales the B terms
    // down by a further 32.
    x[i] = Sat16(input + (feedforward >> 7));
    int64_t t = 4 * int64_t{input} - feedback;
    // Limited to 30 signed bits so that 4 * t still fits the 32-bit state.
    t = t < -(int64_t{1} << 29)      ? -(int64_t{1} << 29)
        : t > (int64_t{1} << 29) - 1 ? (int64_t{1} << 29) - 1
                                     : t;
    state[1] = state[0];
    state[0] = static_cast<int32_t>(4 * t);
  }
}

void IsacDsp_AllpassPair(int16_t *a, int16_t *b, const int16_t coef_a[2], const int16_t coef_b[2],
                         int16_t n, int32_t state_a[2], int32_t state_b[2]) {
  AllpassBranch(a, n, coef_a, state_a);
  AllpassBranch(b, n, coef_b, state_b);
}

void IsacDsp_SplitBands(const int16_t in[480], int16_t low[264], int16_t high[264],
                        IsacAnalysisBankState *state) {
  int16_t filtered[480];
  std::memcpy(filtered, in, sizeof(filtered));
  IsacDsp_HighPass(filtered, 480, kIsacInputHighPass, state->high_pass);

  int16_t upper[kIsacBandSamples + kIsacLookahead];
  int16_t lower[kIsacBandSamples + kIsacLookahead];
  std::memcpy(upper, state->upper_lookahead, sizeof(state->upper_lookahead));
  std::memcpy(lower, state->lower_lookahead, sizeof(state->lower_lookahead));
  for (int k = 0; k < kIsacBandSamples; ++k) {
    upper[kIsacLookahead + k] = filtered[2 * k + 1];
    lower[kIsacLookahead + k] = filtered[2 * k];
  }
  // The last 24 samples are saved before the in-place filtering, because the next frame filters
  // them from the real states; saved afterwards, they would go through the all-pass sections
  // twice.
  std::memcpy(state->upper_lookahead, upper + kIsacBandSamples, sizeof(state->upper_lookahead));
  std::memcpy(state->lower_lookahead, lower + kIsacBandSamples, sizeof(state->lower_lookahead));

  IsacDsp_AllpassPair(upper, lower, kIsacUpperAllpass, kIsacLowerAllpass, kIsacBandSamples,
                      state->upper_allpass, state->lower_allpass);
  // The lookahead runs on copies of the states, which the next frame does not see.
  int32_t upper_copy[2] = {state->upper_allpass[0], state->upper_allpass[1]};
  int32_t lower_copy[2] = {state->lower_allpass[0], state->lower_allpass[1]};
  IsacDsp_AllpassPair(upper + kIsacBandSamples, lower + kIsacBandSamples, kIsacUpperAllpass,
                      kIsacLowerAllpass, kIsacLookahead, upper_copy, lower_copy);

  for (int k = 0; k < kIsacBandSamples + kIsacLookahead; ++k) {
    // Halving keeps both results in 16 bits. low + high returns upper, or one less when upper +
    // lower is odd: 5 and 2 give 3 and 1.
    low[k] = static_cast<int16_t>((upper[k] + lower[k]) >> 1);
    high[k] = static_cast<int16_t>((upper[k] - lower[k]) >> 1);
  }
}

void IsacDsp_CombineBands(int16_t a[240], int16_t b[240], int16_t out[480],
                          IsacSynthesisBankState *state) {
  // The exchanged coefficients send each branch through the sections it skipped in the analysis,
  // so both end up with the same phase before they are interleaved.
  IsacDsp_AllpassPair(a, b, kIsacLowerAllpass, kIsacUpperAllpass, kIsacBandSamples,
                      state->lower_allpass, state->upper_allpass);
  for (int k = 0; k < kIsacBandSamples; ++k) {
    out[2 * k] = b[k];
    out[2 * k + 1] = a[k];
  }
  IsacDsp_HighPass(out, 480, kIsacOutputHighPass1, state->high_pass1);
  IsacDsp_HighPass(out, 480, kIsacOutputHighPass2, state->high_pass2);
}

void IsacDsp_DecimateByTwo(const int16_t in[240], int32_t state[5], int16_t out[120]) {
  int16_t odd[120];
  int16_t even[120];
  // The input delayed by one sample: the previous frame's last sample comes first.
  for (int k = 0; k < 120; ++k) {
    // The pairs are in[2k - 1] with in[2k], so in[239] has no partner in this frame and waits in
    // state[4].
    even[k] = k == 0 ? static_cast<int16_t>(state[4]) : in[2 * k - 1];
    odd[k] = in[2 * k];
  }
  state[4] = in[239];
  AllpassBranch(odd, 120, kIsacUpperAllpass, state);
  AllpassBranch(even, 120, kIsacLowerAllpass, state + 2);
  for (int k = 0; k < 120; ++k) {
    // The sum is not halved, so it can exceed 16 bits and has to saturate.
    out[k] = Sat16(int32_t{odd[k]} + even[k]);
  }
}

} // namespace webrtc
