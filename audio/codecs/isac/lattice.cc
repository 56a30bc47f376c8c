/*
 * Runs a frame through a lattice filter one sub-frame at a time, with fresh sines, cosines and
 * gain for each sub-frame while the state carries on across them. The MA direction works from
 * section 1 up, dividing by the cosines, and applies the gain last. The AR direction divides by
 * the gain first and takes the sections from the highest down, undoing the MA steps. An order
 * outside the valid range returns with state and output untouched.
 */
#include "audio/codecs/isac/lattice.h"

#include "audio/codecs/fixed_point.h"
#include "audio/codecs/isac/lpc_kernels.h"

namespace webrtc {
namespace {

using fixed_point::Sat16;
using fixed_point::Sat32;

// One sub-frame's coefficients: sines, cosines and the gain times every cosine (Q17).
struct Section {
  const int16_t *sth;
  int16_t cth[kIsacMaxLpcOrder];
  int64_t gain;
};

Section MakeSection(int order, const int16_t *rc, const int32_t gains[12], int band, int u) {
  // gains holds a pair per sub-frame, band 0 first. sth points into the caller's rc and is not a
  // copy.
  Section section{rc + u * order, {}, gains[2 * u + (band != 0)]};
  IsacDsp_ReflectionCosine(section.sth, static_cast<int16_t>(order), section.cth);
  for (int i = 0; i < order; ++i) {
    section.gain = (section.gain * section.cth[i]) >> 15;
  }
  return section;
}

// 0x7FFFFFFF / divisor, the zero divisor giving 0x7FFFFFFF.
int64_t InverseQ31(int64_t divisor) { return divisor == 0 ? 0x7FFFFFFF : 0x7FFFFFFF / divisor; }

bool ValidOrder(int16_t order) { return order >= 1 && order <= kIsacMaxLpcOrder; }

} // namespace

void IsacDsp_LatticeMa(int16_t order, int32_t *state, const int16_t *in, const int16_t *rc,
                       const int32_t gains[12], int16_t band, int16_t *out) {
  if (!ValidOrder(order)) {
    return;
  }
  for (int u = 0; u < kIsacLatticeSubframes; ++u) {
    const Section section = MakeSection(order, rc, gains, band, u);
    int64_t inverse[kIsacMaxLpcOrder]; // 1 / cth, Q16
    for (int i = 0; i < order; ++i) {
      inverse[i] = InverseQ31(section.cth[i]);
    }
    for (int n = 0; n < kIsacLatticeSubframeLength; ++n) {
      const int index = u * kIsacLatticeSubframeLength + n;
      int64_t forward = in[index];
      int64_t delayed = state[0]; // B_{i-1} of the last sample
      state[0] = in[index];
      for (int i = 1; i <= order; ++i) {
        const int64_t sth = section.sth[i - 1];
        const int64_t cth = section.cth[i - 1];
        // The inverse is in Q16: a cosine of 16384 gives 131071, about 2. Limiting the sum to 32
        // bits first keeps the product within 64.
        const int64_t next = Sat32(
            (Sat32(forward + ((sth * delayed + 0x4000) >> 15)) * inverse[i - 1] + 0x8000) >> 16);
        // The next section needs this entry as the previous sample left it, so it is read before
        // being overwritten. The state spans order + 1 entries.
        const int64_t older = state[i];
        state[i] = Sat32((cth * delayed + sth * forward + 0x4000) >> 15);
        delayed = older;
        forward = next;
      }
      out[index] = Sat16((section.gain * forward + (1 << 16)) >> 17);
    }
  }
}

void IsacDsp_LatticeAr(int16_t order, int16_t *state, const int32_t *in, const int16_t *rc,
                       const int32_t gains[12], int16_t band, int16_t *out) {
  if (!ValidOrder(order)) {
    return;
  }
  for (int u = 0; u < kIsacLatticeSubframes; ++u) {
    const Section section = MakeSection(order, rc, gains, band, u);
    int64_t inverse = 0x7FFFFFFF; // a zero gain: every non-zero input saturates
    int outShift = 0;
    if (section.gain > INT32_MAX) {
      inverse = 0;
    } else if (section.gain > 0) {
      // 1 / gain from its top 15 bits, Q(30 - shift).
      const int shift = fixed_point::NormalisingShift(static_cast<int32_t>(section.gain));
      // For a gain of 131072, which is 1.0, and a shift of 13, this is 0x7FFFFFFF / 16384 = 131071
      // with an outShift of 17, so input 100 stays 100.
      inverse = InverseQ31((section.gain << shift) >> 16);
      outShift = 30 - shift;
    }
    // A zero outShift needs its own case, since shifting by -1 is undefined.
    const int64_t rounding = outShift > 0 ? int64_t{1} << (outShift - 1) : 0;
    for (int n = 0; n < kIsacLatticeSubframeLength; ++n) {
      const int index = u * kIsacLatticeSubframeLength + n;
      int64_t forward = Sat16((in[index] * inverse + rounding) >> outShift);
      // Running downwards, section i reads state[i - 1] before section i - 1 overwrites it with
      // this sample's value.
      for (int i = order; i >= 1; --i) {
        const int64_t sth = section.sth[i - 1];
        const int64_t cth = section.cth[i - 1];
        const int64_t delayed = state[i - 1];
        const int64_t lower = Sat16((cth * forward - sth * delayed + 0x4000) >> 15);
        state[i] = Sat16((sth * lower + cth * delayed + 0x4000) >> 15);
        forward = lower;
      }
      state[0] = static_cast<int16_t>(forward);
      out[index] = static_cast<int16_t>(forward);
    }
  }
}

} // namespace webrtc
