/*
 * Codes 8000 Hz speech to G.711 while shaping the coding noise. PcmuEnc_Encode gathers samples in
 * the state and hands each full block to CodeBlock, which high-passes it, derives a fourth-order
 * filter from the previous two reconstructed blocks, and quantises sample by sample with the
 * filtered past errors added. Each reconstructed value goes back into the window and the error
 * history, so the next sample and the next block depend on it. Blocks must therefore be coded in
 * order with one state.
 */
#include "audio/codecs/pcmu_encoder.h"

#include <cstdlib>
#include <cstring>

#include "audio/codecs/fixed_point.h"
#include "audio/codecs/levinson_fixed.h"

namespace webrtc {
namespace {

using fixed_point::RoundedQ15;
using fixed_point::Sat16;
using fixed_point::Sat32;

// Two blocks make 80 samples; the analysis window has 79 values because the pre-emphasis needs a
// preceding sample and so starts at index 1.
constexpr int kWindowLength = 2 * kPcmuBlockSamples;

// Analysis window, Q15: rises over 59 values and falls over the last 20.
constexpr int16_t kAnalysisWindow[kWindowLength - 1] = {
    668,   1142,  1636,  2152,  2688,  3245,  3820,  4414,  5026,  5654,  6299,  6959,
    7634,  8321,  9020,  9731,  10451, 11181, 11917, 12660, 13408, 14160, 14913, 15668,
    16423, 17176, 17925, 18671, 19410, 20142, 20866, 21579, 22282, 22971, 23646, 24306,
    24950, 25575, 26181, 26767, 27332, 27873, 28391, 28884, 29352, 29793, 30206, 30590,
    30946, 31271, 31566, 31830, 32061, 32261, 32428, 32562, 32663, 32730, 32764, 32730,
    32428, 31830, 30946, 29793, 28391, 26767, 24950, 22971, 20866, 18671, 16423, 14160,
    11917, 9731,  7634,  5654,  3820,  2152,  668};

// Lag window (Q31) and the noise floor added to each lag's correlation, normal and scaled.
constexpr int32_t kLagWindow[5] = {0, 2137753334, 2109458896, 2063131258, 1999976846};
constexpr int32_t kNoiseFloor[5] = {10000, 9500, 9000, 8500, 8000};
// Used after the weighted samples are shifted right by 2, which divides the energy by 16: 10000 /
// 16 = 625.
constexpr int32_t kScaledNoiseFloor[5] = {625, 575, 525, 475, 450};

constexpr int32_t kGamma = 30147; // about 0.92, Q15

void Reset(PcmuEncState *state) {
  std::memset(state, 0, sizeof(*state));
  state->shaping[0] = 4096;
}

// Computes y[n] = x[n] - x[n-1] + (31/32) * y[n-1] in place, removing any constant offset. The
// output is held in Q14 so that the slow decay keeps its fraction: a step from 0 to 1000 gives
// 1000, then 968.75, which rounds to 969.
void HighPass(PcmuEncState *state, int16_t *block) {
  for (int i = 0; i < kPcmuBlockSamples; ++i) {
    int64_t accumulator = static_cast<int64_t>(state->highpass_accumulator) + block[i] * 16384 -
                          (state->highpass_accumulator >> 5) -
                          state->highpass_previous_input * 16384;
    state->highpass_accumulator = Sat32(accumulator);
    state->highpass_previous_input = block[i];
    block[i] = Sat16((static_cast<int64_t>(state->highpass_accumulator) + 8192) >> 14);
  }
}

// Autocorrelation of the pre-emphasised, windowed reconstruction; returns the normalising
// shift of the energy (large for quiet blocks).
int Autocorrelate(const int16_t *window, int32_t correlation[5]) {
  int zero_crossings = 0;
  for (int n = 1; n < kWindowLength; ++n) {
    if ((window[n - 1] < 0) != (window[n] < 0)) {
      ++zero_crossings;
    }
  }
  // Sets the pre-emphasis from the number of sign changes: none gives 12543 + 256 * 79 = 32767,
  // nearly a full difference, and 79 gives 12543, about 0.38. Signals dominated by low frequencies
  // are thus flattened the most.
  int32_t tilt = 12543 + 256 * (kWindowLength - 1 - zero_crossings);
  int16_t weighted[kWindowLength];
  weighted[0] = 0;
  for (int n = 1; n < kWindowLength; ++n) {
    int16_t difference = Sat16(window[n] - RoundedQ15(window[n - 1], tilt));
    weighted[n] = static_cast<int16_t>(RoundedQ15(kAnalysisWindow[n - 1], difference));
  }

  // Returns twice the floor plus the sum of squares, saturated. The loop may stop early because
  // the squares only add to the sum, so once past the limit the result is settled.
  auto energy_of = [&](int32_t floor) {
    int64_t sum = floor;
    for (int n = 1; n < kWindowLength && sum < INT32_MAX; ++n) {
      sum += weighted[n] * weighted[n];
    }
    return Sat32(2 * static_cast<int64_t>(Sat32(sum)));
  };
  const int32_t *floors = kNoiseFloor;
  int32_t energy = energy_of(floors[0]);
  // The doubled sum saturates as soon as the plain sum reaches 2^30. Scaling the samples down and
  // measuring again gives the later steps a usable energy; a very loud window can saturate a
  // second time.
  if (energy == INT32_MAX) {
    for (int n = 1; n < kWindowLength; ++n) {
      weighted[n] = static_cast<int16_t>(weighted[n] >> 2);
    }
    floors = kScaledNoiseFloor;
    energy = energy_of(floors[0]);
  }
  int norm = fixed_point::NormalisingShift(energy);
  correlation[0] = static_cast<int32_t>((static_cast<uint32_t>(energy) << norm) & ~1u);
  for (int lag = 1; lag <= 4; ++lag) {
    int64_t sum = floors[lag];
    for (int n = 1; n < kWindowLength - lag; ++n) {
      sum += weighted[n + lag] * weighted[n];
      // Clamped after every product, so that doubling the sum below still fits 32 bits. Products
      // here can have either sign, so the order of clamping affects the result and must stay as it
      // is.
      sum = sum < -(int64_t{1} << 30)      ? -(int64_t{1} << 30)
            : sum > (int64_t{1} << 30) - 1 ? (int64_t{1} << 30) - 1
                                           : sum;
    }
    int32_t shifted = fixed_point::ShiftLeftSat(static_cast<int32_t>(2 * sum), norm);
    correlation[lag] = levinson::MultiplyQ31(shifted, kLagWindow[lag]);
  }
  return norm;
}

// Scales coefficient i by the i-th power of a factor below one, which widens the filter's peaks
// and limits how far noise is moved. It changes state->shaping in place, so a block whose analysis
// failed weights the already weighted filter again and the shaping fades.
void WeightShapingFilter(PcmuEncState *state, int norm) {
  // A quiet window fades the filter much faster: at norm 16 the four coefficients are shifted by
  // 1, 2, 3 and 4 bits.
  if (norm >= 16) {
    for (int i = 1; i <= 4; ++i) {
      state->shaping[i] = static_cast<int16_t>(state->shaping[i] >> (norm - 16 + i));
    }
    return;
  }
  int32_t gamma = kGamma;
  // A first reflection coefficient near one means a strongly tonal or low-pitched window, so the
  // factor is cut further: k1 = 32767 gives 32768 - 16 * 512 = 24576, or 0.75 of kGamma.
  if (state->k1 > 32256) {
    int32_t narrowing = 32768 - 16 * (state->k1 - 32255);
    gamma = RoundedQ15(kGamma, narrowing);
  }
  int32_t gamma_power = gamma;
  for (int i = 1; i <= 4; ++i) {
    state->shaping[i] = Sat16(RoundedQ15(state->shaping[i], gamma_power));
    gamma_power = RoundedQ15(gamma_power, gamma);
  }
}

// The G.711 quantiser of the shaped value: the code, and its decoded value in *reconstructed.
// Unlike the plain encoders it takes a negative value by its magnitude.
uint8_t QuantiseULaw(int16_t value, int16_t *reconstructed) {
  int sign = value >= 0 ? 0x80 : 0;
  int magnitude = value >= 0 ? value : -static_cast<int>(value);
  int biased = magnitude + 132 > 32767 ? 32767 : magnitude + 132;
  int shifts = 0;
  // Moves the leading one to bit 15; the number of shifts gives the segment, and the four bits
  // below it the step. The bias of 132 guarantees at most 8 shifts. For 1000: 1132 needs 5 shifts,
  // so exponent 3, mantissa 1, decoded (8 + 132) * 8 - 132 = 988.
  while (biased < 0x8000) {
    biased <<= 1;
    ++shifts;
  }
  int exponent = 8 - shifts;
  int mantissa = (biased >> 11) - 16;
  int decoded = ((mantissa * 8 + 132) << exponent) - 132;
  *reconstructed = static_cast<int16_t>(sign ? decoded : -decoded);
  return static_cast<uint8_t>(((exponent << 4) + mantissa + sign) ^ 0x7F);
}

uint8_t QuantiseALaw(int16_t value, int16_t *reconstructed) {
  int sign = value >= 0 ? 0x80 : 0;
  int magnitude = value >= 0 ? value : -static_cast<int>(value);
  if (magnitude > 32767) {
    magnitude = 32767;
  }
  int exponent = 0;
  int top = magnitude >> 1;
  // Magnitudes up to 255 share one linear step of 16 and keep exponent 0. Above that the leading
  // one is moved to bit 15: 1000 takes 6 shifts, giving exponent 2, mantissa 15 and the interval's
  // midpoint, (248 + 256) * 2 = 1008.
  if (magnitude > 255) {
    int shifts = 0;
    while (magnitude < 0x8000) {
      magnitude <<= 1;
      ++shifts;
    }
    exponent = 8 - shifts;
    top = magnitude >> 8;
  }
  int mantissa = (top >> 3) & 0x0F;
  int decoded = (mantissa << 4) + 8;
  if (exponent > 0) {
    decoded = (decoded + 256) << (exponent - 1);
  }
  *reconstructed = static_cast<int16_t>(sign ? decoded : -decoded);
  return static_cast<uint8_t>(((exponent << 4) + mantissa + sign) ^ 0x55);
}

void CodeBlock(PcmuEncState *state, char law, int16_t *block, uint8_t *codes) {
  HighPass(state, block);

  int32_t correlation[5];
  int norm = Autocorrelate(state->window, correlation);
  int16_t coefficients[4];
  int16_t k1;
  // On failure the previous coefficients and k1 stay in place.
  if (levinson::SolveOrder4(correlation, coefficients, &k1)) {
    std::memcpy(&state->shaping[1], coefficients, sizeof(coefficients));
    state->k1 = k1;
  }
  WeightShapingFilter(state, norm);
  // Must follow the analysis, which needs both old blocks: the newer one becomes the older, and
  // the loop below fills the freed half.
  std::memmove(state->window, state->window + kPcmuBlockSamples,
               kPcmuBlockSamples * sizeof(int16_t));

  // Silence leaves just the floor, an energy of 2 * 10000 = 20000, which 16 shifts bring to
  // 1310720000, within 31 bits. The flag describes the two previous blocks, so a loud sample after
  // silence still takes the ordinary quantiser below.
  const bool quiet = norm >= 16;
  const int offset = law == 'a' ? 8 : 0;
  for (int j = 0; j < kPcmuBlockSamples; ++j) {
    // Q12 sum of the sample and the filtered past errors. With error e = input - output and
    // quantiser error q, this makes e = -q - sum(shaping[i] * e[n-i]) / 4096, so the noise takes
    // the spectrum of the inverse filter.
    int64_t shaped = static_cast<int64_t>(block[j] + offset) * state->shaping[0];
    for (int i = 1; i <= 4; ++i) {
      shaped += state->shaping[i] * state->error[i - 1];
    }
    int16_t value = Sat16(Sat32(shaped) >> 12);
    int16_t reconstructed;
    if (quiet && law == 'u' && value >= -7 && value <= 7) {
      codes[j] = 0xFF;
      // A-law has no zero level, so its samples carry an offset of 8 and the dead zone is -3 to
      // 19, which is 8 plus or minus 11. Its reconstruction of 8 becomes 0 once the offset is
      // removed, like the mu-law case.
      reconstructed = 0;
    } else if (quiet && law == 'a' && value >= -3 && value <= 19) {
      codes[j] = 0xD5;
      reconstructed = 8;
    } else if (law == 'a') {
      codes[j] = QuantiseALaw(value, &reconstructed);
    } else {
      codes[j] = QuantiseULaw(value, &reconstructed);
    }
    state->window[kPcmuBlockSamples + j] = static_cast<int16_t>(reconstructed - offset);
    std::memmove(&state->error[1], &state->error[0], 3 * sizeof(int16_t));
    // Measured against the high-passed sample before feedback was added; using the shaped value
    // instead would remove the noise's spectral shape.
    state->error[0] = Sat16(block[j] - state->window[kPcmuBlockSamples + j]);
  }
}

} // namespace

PcmuEncState *PcmuEnc_Create() {
  auto *state = static_cast<PcmuEncState *>(std::malloc(sizeof(PcmuEncState)));
  if (state != nullptr) {
    Reset(state);
  }
  return state;
}

void PcmuEnc_Init(PcmuEncState *state) {
  if (state != nullptr) {
    Reset(state);
  }
}

// Pairs with the malloc in PcmuEnc_Create; the state is plain data and needs no destructor.
void PcmuEnc_Free(PcmuEncState *state) { std::free(state); }

void PcmuEnc_Encode(PcmuEncState *state, char law, const int16_t *samples, int32_t count,
                    uint8_t *codes) {
  if (state == nullptr) {
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    state->pending[state->pending_count++] = samples[i];
    if (state->pending_count == kPcmuBlockSamples) {
      // High-passes state->pending in place, which is harmless because those samples are discarded
      // right after. `codes` moves on by completed blocks: with 39 samples waiting, a call with 41
      // more writes 80 bytes.
      CodeBlock(state, law, state->pending, codes);
      codes += kPcmuBlockSamples;
      state->pending_count = 0;
    }
  }
}

} // namespace webrtc
