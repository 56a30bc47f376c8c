// The intra 4x4 decision: the neighbours filtered once (SSE2), each direction then gathered from
// the filtered edge by a fixed index table and costed with one SAD instruction.
#include <emmintrin.h>

#include <cstring>

#include "video/h264/decoder/intra_prediction.h"
#include "video/h264/encoder/sw_h264_kernels.h"

namespace {

// The edge buffer: the samples S (left column bottom-up, corner, top row with top-right), their
// 3-tap filter F = (a + 2b + c + 2) >> 2 and pair average A = (b + c + 1) >> 1, 16 bytes each.
// S[0] and S[1] hold left row 3 (S[0] pads), S[2..4] left rows 2..0, S[5] the corner,
// S[6..13] top 0..7, S[14] and S[15] repeat top 7.
constexpr int kS = 0, kF = 16, kA = 32;

constexpr uint8_t Pick(int mode, int x, int y) {
  switch (mode) {
  case 0: // vertical
    return kS + 6 + x;
  case 1: // horizontal
    return kS + 4 - y;
  case 3: // diagonal down left
    return kF + 7 + x + y;
  case 4: // diagonal down right
    return kF + 5 + x - y;
  case 5: { // vertical right
    const int z = 2 * x - y;
    return z >= 0 ? ((z & 1) ? kF : kA) + 5 + x - (y >> 1) : z == -1 ? kF + 5 : kF + 6 - y;
  }
  case 6: { // horizontal down
    const int z = 2 * y - x;
    return z >= 0 ? ((z & 1) ? kF + 5 : kA + 4) - y + (x >> 1) : z == -1 ? kF + 5 : kF + 4 + x;
  }
  case 7: // vertical left
    return (y & 1) ? kF + 7 + x + (y >> 1) : kA + 6 + x + (y >> 1);
  case 8: { // horizontal up
    const int z = x + 2 * y, k = y + (x >> 1);
    return z > 5 ? kS + 1 : z == 5 ? kF + 1 : ((z & 1) ? kF : kA) + 3 - k;
  }
  default: // DC is computed, not gathered
    return kS;
  }
}

struct PickTable {
  uint8_t index[9][16];
};

constexpr PickTable MakePickTable() {
  PickTable table = {};
  for (int mode = 0; mode < 9; ++mode)
    for (int i = 0; i < 16; ++i)
      table.index[mode][i] = Pick(mode, i & 3, i >> 2);
  return table;
}

constexpr PickTable kPicks = MakePickTable();

__m128i Load16(const uint8_t *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); }
__m128i Load4(const uint8_t *p) {
  int32_t row;
  memcpy(&row, p, 4);
  return _mm_cvtsi32_si128(row);
}

// Reads only the neighbours the availability grants; a missing top-right repeats top 3.
void BuildEdge(const uint8_t *dst, int32_t stride, uint32_t availability, uint8_t edge[48]) {
  uint8_t *s = edge + kS;
  memset(s, 128, 16);
  if (availability & kAvailLeft)
    for (int y = 0; y < 4; ++y)
      s[4 - y] = dst[y * stride - 1];
  s[0] = s[1];
  if (availability & kAvailAboveLeft)
    s[5] = dst[-stride - 1];
  if (availability & kAvailAbove) {
    const uint8_t *top = dst - stride;
    memcpy(s + 6, top, 4);
    if (availability & kAvailAboveRight)
      memcpy(s + 10, top + 4, 4);
    else
      memset(s + 10, top[3], 4);
  }
  s[14] = s[15] = s[13];
  const __m128i samples = Load16(s);
  const __m128i before = _mm_slli_si128(samples, 1);
  const __m128i after = _mm_srli_si128(samples, 1);
  // ((a + c) >> 1 + b + 1) >> 1 equals (a + 2b + c + 2) >> 2; avg rounds up, so take the
  // lost bit off the outer pair first.
  const __m128i outer = _mm_sub_epi8(_mm_avg_epu8(before, after),
                                     _mm_and_si128(_mm_xor_si128(before, after), _mm_set1_epi8(1)));
  _mm_storeu_si128(reinterpret_cast<__m128i *>(edge + kF), _mm_avg_epu8(outer, samples));
  _mm_storeu_si128(reinterpret_cast<__m128i *>(edge + kA), _mm_avg_epu8(samples, after));
}

void PredictDc(const uint8_t *edge, uint32_t availability, uint8_t out[16]) {
  const uint8_t *s = edge + kS;
  int32_t sum = 0, count = 0;
  if (availability & kAvailAbove) {
    sum += s[6] + s[7] + s[8] + s[9];
    count += 4;
  }
  if (availability & kAvailLeft) {
    sum += s[1] + s[2] + s[3] + s[4];
    count += 4;
  }
  const int32_t dc = count == 0 ? 128 : count == 4 ? (sum + 2) >> 2 : (sum + 4) >> 3;
  memset(out, dc, 16);
}

} // namespace

int32_t SwH264Intra4Decide(const uint8_t *source16, uint8_t *dst, int32_t dst_stride,
                           uint32_t availability, int32_t predicted_mode, int32_t penalty) {
  // Directions in the order they are tried, with the neighbours each needs.
  static const struct {
    int32_t mode;
    uint32_t needs;
  } kOrder[9] = {{2, 0},
                 {0, kAvailAbove},
                 {3, kAvailAbove},
                 {7, kAvailAbove},
                 {1, kAvailLeft},
                 {8, kAvailLeft},
                 {4, kAvailAbove | kAvailLeft | kAvailAboveLeft},
                 {6, kAvailAbove | kAvailLeft | kAvailAboveLeft},
                 {5, kAvailAbove | kAvailLeft | kAvailAboveLeft}};
  alignas(16) uint8_t edge[48];
  BuildEdge(dst, dst_stride, availability, edge);
  // The source's four rows packed like a candidate, so one SAD instruction costs a direction.
  const __m128i source =
      _mm_unpacklo_epi64(_mm_unpacklo_epi32(Load4(source16), Load4(source16 + 16)),
                         _mm_unpacklo_epi32(Load4(source16 + 32), Load4(source16 + 48)));
  alignas(16) uint8_t trial[2][16];
  int32_t best = -1;
  int32_t best_cost = 0;
  int32_t best_slot = 0;
  for (const auto &entry : kOrder) {
    if ((availability & entry.needs) != entry.needs)
      continue;
    uint8_t *candidate = trial[best >= 0 ? 1 - best_slot : 0];
    if (entry.mode == 2) {
      PredictDc(edge, availability, candidate);
    } else {
      const uint8_t *picks = kPicks.index[entry.mode];
      for (int i = 0; i < 16; ++i)
        candidate[i] = edge[picks[i]];
    }
    const __m128i sad = _mm_sad_epu8(source, Load16(candidate));
    const int32_t cost = _mm_cvtsi128_si32(sad) + _mm_extract_epi16(sad, 4) +
                         (entry.mode == predicted_mode ? 0 : penalty);
    if (best < 0 || cost < best_cost) {
      best = entry.mode;
      best_cost = cost;
      best_slot = candidate == trial[0] ? 0 : 1;
    }
  }
  for (int y = 0; y < 4; ++y)
    memcpy(dst + y * dst_stride, trial[best_slot] + 4 * y, 4);
  return (best_cost << 4) + best;
}
