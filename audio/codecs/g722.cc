#include "audio/codecs/g722.h"

#include <cstdlib>
#include <cstring>

#include "audio/codecs/decoder_functions.h"

namespace webrtc {

// The adaptive predictor and quantiser of one sub-band (ITU-T G.722 clause 3.6 names in the
// comments): signal estimate, zero- and pole-section estimates, the histories of the
// reconstructed signal, its partial reconstruction and the quantised difference, the
// coefficients, the log scale factor and the scale factor.
struct G722Band {
  int32_t estimate;         // S
  int32_t zero_estimate;    // SZ
  int32_t pole_estimate;    // SP
  int32_t reconstructed[3]; // R
  int32_t partial[3];       // P
  int32_t difference[7];    // D
  int32_t pole[3];          // A
  int32_t zero[7];          // B
  int32_t log_scale;        // NB
  int32_t scale;            // DET
};

struct G722State {
  int32_t test_mode;
  int32_t packed;
  int32_t eight_k;
  int32_t bits_per_sample;
  // Filter history, oldest first: input samples, or the decoder's sub-band sums and differences
  // (each of two values limited to 15 bits), so 16 bits hold them.
  int16_t history[24];
  G722Band band[2];
  int32_t in_buffer;
  int32_t in_bits;
  int32_t out_buffer;
  int32_t out_bits;
};

namespace {

// The 16-bit saturation of the Recommendation's arithmetic, on 32-bit intermediates.
inline int32_t Sat16(int32_t value) {
  return value > INT16_MAX ? INT16_MAX : value < INT16_MIN ? INT16_MIN : value;
}

// The 24-tap quadrature mirror filter, h[0..11] = 3, -11, 12, 32, -210, 951, 3876, -805, 362,
// -156, 53, -11, laid out against the history: even entries take h[i], odd ones h[11 - i].
constexpr int16_t kQmf[24] = {3,    -11, -11,  53,   12,  -156, 32,   362, -210, -805, 951, 3876,
                              3876, 951, -805, -210, 362, 32,   -156, 12,  53,   -11,  -11, 3};

struct QmfSums {
  int32_t even_taps; // history[2i] * h[i]
  int32_t odd_taps;  // history[2i + 1] * h[11 - i]
};

QmfSums FilterHistory(const int16_t *history) {
  QmfSums sums = {0, 0};
  for (int j = 0; j < 24; j += 2) {
    sums.even_taps += int32_t{history[j]} * kQmf[j];
    sums.odd_taps += int32_t{history[j + 1]} * kQmf[j + 1];
  }
  return sums;
}

// Lower band: the 6-bit quantiser's upper decision levels of intervals 1..29 (Q6; interval 30 is
// open above), padded with levels no scaled magnitude reaches, and the codes by interval and
// sign.
constexpr int32_t kLowerDecision[32] = {35,   72,   110,  150,  190,  233,   276,   323,
                                        370,  422,  473,  530,  587,  650,   714,   786,
                                        858,  940,  1023, 1121, 1219, 1339,  1458,  1612,
                                        1765, 1980, 2195, 2557, 2919, 65535, 65535, 65535};
constexpr int32_t kLowerNegativeCode[31] = {0,  63, 62, 31, 30, 29, 28, 27, 26, 25, 24,
                                            23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13,
                                            12, 11, 10, 9,  8,  7,  6,  5,  4};
constexpr int32_t kLowerPositiveCode[31] = {0,  61, 60, 59, 58, 57, 56, 55, 54, 53, 52,
                                            51, 50, 49, 48, 47, 46, 45, 44, 43, 42, 41,
                                            40, 39, 38, 37, 36, 35, 34, 33, 32};
// Inverse quantisers: the 6-bit one for the decoder's output, the 4-bit one (the code's top
// four bits) for the predictor, which both sides run identically.
constexpr int32_t kInverse6[64] = {
    -136,   -136,   -136,  -136,  -24808, -21904, -19008, -16704, -14984, -13512, -12280,
    -11192, -10232, -9360, -8576, -7856,  -7192,  -6576,  -6000,  -5456,  -4944,  -4464,
    -4008,  -3576,  -3168, -2776, -2400,  -2032,  -1688,  -1360,  -1040,  -728,   24808,
    21904,  19008,  16704, 14984, 13512,  12280,  11192,  10232,  9360,   8576,   7856,
    7192,   6576,   6000,  5456,  4944,   4464,   4008,   3576,   3168,   2776,   2400,
    2032,   1688,   1360,  1040,  728,    432,    136,    -432,   -136};
constexpr int32_t kInverse4[16] = {0,     -20456, -12896, -8968, -6288, -4240, -2584, -1200,
                                   20456, 12896,  8968,   6288,  4240,  2584,  1200,  0};
// Log-scale adaptation of the lower band: the magnitude class of a 4-bit code and its step.
constexpr int32_t kLowerMagnitude[16] = {0, 7, 6, 5, 4, 3, 2, 1, 7, 6, 5, 4, 3, 2, 1, 0};
constexpr int32_t kLowerLogStep[8] = {-60, -30, 58, 172, 334, 538, 1198, 3042};

// Upper band: 2-bit codes by interval and sign, inverse quantiser, magnitude class and step.
constexpr int32_t kUpperDecision = 564;
constexpr int32_t kUpperNegativeCode[3] = {0, 1, 0};
constexpr int32_t kUpperPositiveCode[3] = {0, 3, 2};
constexpr int32_t kInverse2[4] = {-7408, -1616, 7408, 1616};
constexpr int32_t kUpperMagnitude[4] = {2, 1, 2, 1};
constexpr int32_t kUpperLogStep[3] = {0, -214, 798};

// The inverse-log table of the scale factor: 2^(i/32) in Q11.
constexpr int32_t kInverseLog[32] = {
    2048, 2093, 2139, 2186, 2233, 2282, 2332, 2383, 2435, 2489, 2543, 2599, 2656, 2714, 2774, 2834,
    2896, 2960, 3025, 3091, 3158, 3228, 3298, 3371, 3444, 3520, 3597, 3676, 3756, 3838, 3922, 4008};

constexpr int32_t kLowerLogLimit = 18432;
constexpr int32_t kUpperLogLimit = 22528;

int32_t Limit(int32_t value, int32_t low, int32_t high) {
  return value < low ? low : value > high ? high : value;
}

// LOGSCL/LOGSCH and SCALEL/SCALEH: the log scale factor leaks towards 0 and takes the code's
// step; the linear scale factor follows from it through the inverse-log table.
void AdaptScale(G722Band &band, int32_t step, int32_t log_limit, int32_t scale_shift) {
  band.log_scale = Limit(((band.log_scale * 127) >> 7) + step, 0, log_limit);
  const int32_t mantissa = kInverseLog[(band.log_scale >> 6) & 31];
  const int32_t shift = scale_shift - (band.log_scale >> 11);
  band.scale = (shift < 0 ? mantissa << -shift : mantissa >> shift) << 2;
}

bool SameSign(int32_t a, int32_t b) { return (a ^ b) >= 0; }

// Block 4: reconstruction, pole and zero predictor updates and the new signal estimate from
// the quantised difference. The updates read the histories before DELAYA moves them on.
void UpdatePredictor(G722Band &band, int32_t difference) {
  const int32_t partial = Sat16(band.zero_estimate + difference); // PARREC
  band.reconstructed[0] = Sat16(band.estimate + difference);      // RECONS

  // UPPOL2
  const int32_t pole1_times4 = Sat16(band.pole[1] * 4);
  const bool same1 = SameSign(partial, band.partial[1]);
  const int32_t tilt = same1 ? Sat16(-pole1_times4) : pole1_times4;
  const int32_t pole2 = Limit((tilt >> 7) + (SameSign(partial, band.partial[2]) ? 128 : -128) +
                                  ((band.pole[2] * 32512) >> 15),
                              -12288, 12288);
  // UPPOL1
  const int32_t pole1 = Sat16((same1 ? 192 : -192) + ((band.pole[1] * 32640) >> 15));
  const int32_t pole1_bound = Sat16(15360 - pole2);
  band.pole[1] = Limit(pole1, -pole1_bound, pole1_bound);
  band.pole[2] = pole2;

  // UPZERO, then DELAYA of the difference history, and FILTEZ on the results. The zero
  // section is computed in one pass over locals: it keeps the new values out of memory until
  // they are final.
  const int32_t zero_step = difference == 0 ? 0 : 128;
  int32_t zero_sum = 0;
  int32_t moved = difference;
  for (int i = 1; i < 7; ++i) {
    const int32_t old_difference = band.difference[i];
    const int32_t step = SameSign(old_difference, difference) ? zero_step : -zero_step;
    // Leaking a 16-bit coefficient by 32640/32768 and stepping by 128 stays within 16 bits.
    const int32_t zero = step + ((band.zero[i] * 32640) >> 15);
    band.zero[i] = zero;
    band.difference[i] = moved;
    zero_sum += (zero * Sat16(2 * moved)) >> 15;
    moved = old_difference;
  }
  band.reconstructed[2] = band.reconstructed[1];
  band.reconstructed[1] = band.reconstructed[0];
  band.partial[2] = band.partial[1];
  band.partial[1] = partial;
  band.partial[0] = partial;

  // FILTEP, FILTEZ, PREDIC
  const int32_t pole_part1 = (band.pole[1] * Sat16(2 * band.reconstructed[1])) >> 15;
  const int32_t pole_part2 = (band.pole[2] * Sat16(2 * band.reconstructed[2])) >> 15;
  band.pole_estimate = Sat16(pole_part1 + pole_part2);
  band.zero_estimate = Sat16(zero_sum);
  band.estimate = Sat16(band.pole_estimate + band.zero_estimate);
}

// Lower band, 4-bit part shared by encoder and decoder: INVQAL, LOGSCL, SCALEL, block 4.
void AdaptLower(G722Band &band, int32_t code) {
  const int32_t code4 = code >> 2;
  const int32_t difference = (band.scale * kInverse4[code4]) >> 15;
  AdaptScale(band, kLowerLogStep[kLowerMagnitude[code4]], kLowerLogLimit, 8);
  UpdatePredictor(band, difference);
}

// Upper band: INVQAH, LOGSCH, SCALEH, block 4; returns the quantised difference.
int32_t AdaptUpper(G722Band &band, int32_t code) {
  const int32_t difference = (band.scale * kInverse2[code]) >> 15;
  AdaptScale(band, kUpperLogStep[kUpperMagnitude[code]], kUpperLogLimit, 10);
  UpdatePredictor(band, difference);
  return difference;
}

int32_t EncodeLower(G722Band &band, int32_t input) {
  const int32_t error = Sat16(input - band.estimate);
  // Negative errors are compared by their one's complement, as the quantiser's intervals are.
  const int32_t magnitude = error >= 0 ? error : -(error + 1);
  // The interval is one more than the number of decision levels at or below the magnitude;
  // the levels rise, so a branch-free bisection counts them.
  int below = 0;
  for (int step = 16; step > 0; step /= 2) {
    below += magnitude >= ((kLowerDecision[below + step - 1] * band.scale) >> 12) ? step : 0;
  }
  const int interval = below + 1;
  const int32_t code = error < 0 ? kLowerNegativeCode[interval] : kLowerPositiveCode[interval];
  AdaptLower(band, code);
  return code;
}

int32_t EncodeUpper(G722Band &band, int32_t input) {
  const int32_t error = Sat16(input - band.estimate);
  const int32_t magnitude = error >= 0 ? error : -(error + 1);
  const int interval = magnitude >= ((kUpperDecision * band.scale) >> 12) ? 2 : 1;
  const int32_t code = error < 0 ? kUpperNegativeCode[interval] : kUpperPositiveCode[interval];
  AdaptUpper(band, code);
  return code;
}

void ShiftHistory(G722State &state, int32_t first, int32_t second) {
  for (int i = 0; i < 22; ++i) {
    state.history[i] = state.history[i + 2];
  }
  state.history[22] = static_cast<int16_t>(first);
  state.history[23] = static_cast<int16_t>(second);
}

} // namespace

int16_t G722_Create(G722State **instance) {
  if (instance == nullptr) {
    return -1;
  }
  *instance = static_cast<G722State *>(std::malloc(sizeof(G722State)));
  return *instance != nullptr ? 0 : -1;
}

void G722_Free(G722State *instance) { std::free(instance); }

int16_t G722_Init(void *instance) {
  auto *state = static_cast<G722State *>(instance);
  if (state == nullptr) {
    return -1;
  }
  std::memset(state, 0, sizeof(*state));
  state->bits_per_sample = 8;
  state->band[0].scale = 32;
  state->band[1].scale = 8;
  return 0;
}

int16_t G722_Encode(G722State *instance, const int16_t *samples, int16_t count, uint8_t *codes) {
  if (instance == nullptr || count < 0) {
    return -1;
  }
  G722State &state = *instance;
  const int pairs = count / 2;
  for (int n = 0; n < pairs; ++n) {
    ShiftHistory(state, samples[2 * n], samples[2 * n + 1]);
    const QmfSums sums = FilterHistory(state.history);
    const int32_t lower = EncodeLower(state.band[0], (sums.odd_taps + sums.even_taps) >> 14);
    const int32_t upper = EncodeUpper(state.band[1], (sums.odd_taps - sums.even_taps) >> 14);
    codes[n] = static_cast<uint8_t>((upper << 6) | lower);
  }
  return static_cast<int16_t>(pairs);
}

int16_t G722_Decode(void *instance, const uint8_t *codes, int16_t length, int16_t *samples,
                    int16_t *speech_type) {
  auto *state = static_cast<G722State *>(instance);
  if (G722_DecodedSamples(instance, codes, length) < 0) {
    return -1;
  }
  for (int n = 0; n < length; ++n) {
    const int32_t lower_code = codes[n] & 0x3F;
    const int32_t upper_code = codes[n] >> 6;

    // The output takes the full 6-bit difference; the predictor only its 4-bit part.
    G722Band &lower_band = state->band[0];
    const int32_t lower = Limit(
        lower_band.estimate + ((lower_band.scale * kInverse6[lower_code]) >> 15), -16384, 16383);
    AdaptLower(lower_band, lower_code);

    G722Band &upper_band = state->band[1];
    const int32_t upper_estimate = upper_band.estimate;
    const int32_t upper = Limit(upper_estimate + AdaptUpper(upper_band, upper_code), -16384, 16383);

    ShiftHistory(*state, lower + upper, lower - upper);
    const QmfSums sums = FilterHistory(state->history);
    samples[2 * n] = static_cast<int16_t>(Sat16(sums.odd_taps >> 11));
    samples[2 * n + 1] = static_cast<int16_t>(Sat16(sums.even_taps >> 11));
  }
  *speech_type = 1;
  return static_cast<int16_t>(2 * length);
}

int16_t G722_DecodedSamples(void *instance, const uint8_t *, int16_t length) {
  if (instance == nullptr || length < 0 || length > INT16_MAX / 2) {
    return -1;
  }
  return static_cast<int16_t>(2 * length);
}

} // namespace webrtc
