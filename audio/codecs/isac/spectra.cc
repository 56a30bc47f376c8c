/*
 * Converts between power spectra and correlations on 120 bins, using one cosine table for 60 of
 * them. Bin 119 - i lies at pi minus the frequency of bin i, where even lags have the same cosine
 * and odd lags the opposite one, so both directions handle the bins in pairs. The root spectrum is
 * computed from the power spectrum, bin by bin.
 */
#include "audio/codecs/isac/spectra.h"

#include <algorithm>
#include <cmath>

#include "audio/codecs/fixed_point.h"
#include "audio/codecs/isac/newton_root.h"

namespace webrtc {
namespace {

constexpr int kLags = 6;
constexpr int kHalfBins = 60;

// C_m[i] = round(512 cos(pi m (2i + 1) / 240)), m = 1..6.
struct CosineTables {
  int32_t values[kLags + 1][kHalfBins];
  CosineTables() {
    for (int m = 1; m <= kLags; ++m) {
      for (int i = 0; i < kHalfBins; ++i) {
        values[m][i] =
            static_cast<int32_t>(std::lround(512 * std::cos(M_PI * m * (2 * i + 1) / 240)));
      }
    }
  }
};

// The table is built on the first call and shared read-only afterwards.
const CosineTables &Cosines() {
  static const CosineTables tables;
  return tables;
}

} // namespace

void IsacDsp_SpectrumCorrelation(const int32_t power[120], int32_t r[7]) {
  int64_t sums[kHalfBins];
  int64_t differences[kHalfBins];
  int64_t total = 0;
  for (int i = 0; i < kHalfBins; ++i) {
    // Widened to 64 bits before adding, as two full-scale bins exceed 32 bits; adding 16 rounds
    // the division by 32.
    sums[i] = (int64_t{power[119 - i]} + power[i] + 16) >> 5;
    differences[i] = (int64_t{power[i]} - power[119 - i] + 16) >> 5;
    total += sums[i];
  }
  r[0] = fixed_point::Sat32(total);
  const CosineTables &cosines = Cosines();
  for (int m = 1; m <= kLags; ++m) {
    // Odd lags see the antisymmetric part of the spectrum, even lags the symmetric one.
    const int64_t *folded = m % 2 == 1 ? differences : sums;
    int64_t sum = 0;
    for (int i = 0; i < kHalfBins; ++i) {
      sum += (cosines.values[m][i] * folded[i] + 256) >> 9;
    }
    r[m] = fixed_point::Sat32(sum);
  }
}

void IsacDsp_InvArSpectrum(const int16_t ar[7], int32_t gain, int32_t out[120]) {
  int32_t energy = 0;
  for (int i = 0; i <= kLags; ++i) {
    energy += ar[i] * ar[i];
  }
  int32_t lags[kLags + 1];
  // Shifted one bit further than the other lags, which the cosine series counts twice. For ar =
  // {4096, 0, ...} and gain 1000 this is 260 * 1000 >> 9 = 508, and every bin becomes 508 * 128 =
  // 65024.
  lags[0] = static_cast<int32_t>(
      (int64_t{gain} * ((int64_t{energy >> 6} * 65 + 0x8000) >> 16) + 256) >> 9);
  for (int m = 1; m <= kLags; ++m) {
    int32_t sum = 0x4000;
    for (int i = 0; i + m <= kLags; ++i) {
      sum += ar[i] * ar[i + m];
    }
    lags[m] = gain <= 400000 ? static_cast<int32_t>((int64_t{gain} * (sum >> 15) + 256) >> 9)
                             : static_cast<int32_t>((int64_t{gain >> 3} * (sum >> 15) + 32) >> 6);
  }
  // The odd lags' products shift down just enough for the largest of them to fit.
  const int32_t reference = lags[1] != 0 ? lags[1] : lags[2];
  const int shift = std::max(0, 9 - fixed_point::RedundantSignBits(reference));
  const CosineTables &cosines = Cosines();
  for (int i = 0; i < kHalfBins; ++i) {
    int32_t even = lags[0] * 128;
    for (int m = 2; m <= kLags; m += 2) {
      // A table cosine of 512 shifted right by 2 weighs 128, matching the factor on lag 0.
      even += (lags[m] * cosines.values[m][i] + 2) >> 2;
    }
    int32_t odd = 0;
    for (int m = 1; m <= kLags; m += 2) {
      // The bits shifted out before the product are made up for afterwards, so odd and even share
      // one scale.
      odd += (((lags[m] >> shift) * cosines.values[m][i] + 2) >> 2) * (1 << shift);
    }
    out[i] = even + odd;
    out[119 - i] = even - odd;
  }
}

void IsacDsp_RootInvArSpectrum(const int16_t ar[7], int32_t gain, uint16_t out[120]) {
  int32_t power[120];
  IsacDsp_InvArSpectrum(ar, gain, power);
  int32_t root = isac_root::FirstGuess(power[0]);
  for (int i = 0; i < 120; ++i) {
    // Each root is passed on as the starting value for the next bin, so the bins are taken in
    // order.
    root = isac_root::SquareRoot(power[i], root);
    out[i] = static_cast<uint16_t>(root > 0xFFFF ? 0xFFFF : root);
  }
}

} // namespace webrtc
