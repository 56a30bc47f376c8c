// The intra 4x4 decision: the neighbours filtered once (SSE2), each direction then assembled from
// the filtered edges by byte shifts and interleaves and costed with one SAD instruction.
#include <emmintrin.h>

#include <cstring>

#include "video/h264/decoder/intra_prediction.h"
#include "video/h264/encoder/sw_h264_kernels.h"

namespace {

// The edge samples S (left column bottom-up, corner, top row with top-right), their 3-tap filter
// F = (a + 2b + c + 2) >> 2 and pair average A = (b + c + 1) >> 1, one register each.
// S[0] and S[1] hold left row 3 (S[0] pads), S[2..4] left rows 2..0, S[5] the corner,
// S[6..13] top 0..7, S[14] and S[15] repeat top 7.
struct Edge {
  __m128i s, f, a;
};

__m128i Load4(const uint8_t *p) {
  int32_t row;
  memcpy(&row, p, 4);
  return _mm_cvtsi32_si128(row);
}

// Reads only the neighbours the availability grants; a missing top-right repeats top 3.
Edge BuildEdge(const uint8_t *dst, int32_t stride, uint32_t availability) {
  alignas(16) uint8_t s[16];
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
  const __m128i samples = _mm_load_si128(reinterpret_cast<const __m128i *>(s));
  const __m128i before = _mm_slli_si128(samples, 1);
  const __m128i after = _mm_srli_si128(samples, 1);
  // ((a + c) >> 1 + b + 1) >> 1 equals (a + 2b + c + 2) >> 2; avg rounds up, so take the
  // lost bit off the outer pair first.
  const __m128i outer = _mm_sub_epi8(_mm_avg_epu8(before, after),
                                     _mm_and_si128(_mm_xor_si128(before, after), _mm_set1_epi8(1)));
  return {samples, _mm_avg_epu8(outer, samples), _mm_avg_epu8(samples, after)};
}

template <int kBytes> __m128i From(__m128i v) { return _mm_srli_si128(v, kBytes); }

// A 4x4 block from the first four bytes of each row's register.
__m128i Rows(__m128i r0, __m128i r1, __m128i r2, __m128i r3) {
  return _mm_unpacklo_epi64(_mm_unpacklo_epi32(r0, r1), _mm_unpacklo_epi32(r2, r3));
}

// `rest` with its first byte (or word, or dword) taken from `first`.
__m128i WithFirst(__m128i rest, __m128i first, int32_t mask) {
  const __m128i lanes = _mm_cvtsi32_si128(mask);
  return _mm_or_si128(_mm_and_si128(lanes, first), _mm_andnot_si128(lanes, rest));
}

__m128i PredictDc(const Edge &e, uint32_t availability) {
  const __m128i zero = _mm_setzero_si128();
  // Top samples 6..9 and left samples 1..4, each summed by one SAD.
  const int32_t top =
      _mm_cvtsi128_si32(_mm_sad_epu8(_mm_cvtsi32_si128(_mm_cvtsi128_si32(From<6>(e.s))), zero));
  const int32_t left =
      _mm_cvtsi128_si32(_mm_sad_epu8(_mm_cvtsi32_si128(_mm_cvtsi128_si32(From<1>(e.s))), zero));
  const bool has_top = availability & kAvailAbove, has_left = availability & kAvailLeft;
  const int32_t dc = has_top && has_left ? (top + left + 4) >> 3
                     : has_top           ? (top + 2) >> 2
                     : has_left          ? (left + 2) >> 2
                                         : 128;
  return _mm_set1_epi8(static_cast<char>(dc));
}

// The standard's 4x4 directions (8.3.1.2), as windows of the edge registers.
__m128i Predict(int32_t mode, const Edge &e, uint32_t availability) {
  switch (mode) {
  case 0: // vertical
    return _mm_shuffle_epi32(From<6>(e.s), 0);
  case 1: { // horizontal: left rows 0..3 are S[4..1]
    const __m128i pairs = _mm_unpacklo_epi8(e.s, e.s);
    const __m128i low = _mm_unpacklo_epi16(pairs, pairs), high = _mm_unpackhi_epi16(pairs, pairs);
    return WithFirst(_mm_shuffle_epi32(low, _MM_SHUFFLE(1, 2, 3, 0)), high, -1);
  }
  case 2:
    return PredictDc(e, availability);
  case 3: // diagonal down left
    return Rows(From<7>(e.f), From<8>(e.f), From<9>(e.f), From<10>(e.f));
  case 4: // diagonal down right
    return Rows(From<5>(e.f), From<4>(e.f), From<3>(e.f), From<2>(e.f));
  case 5: // vertical right
    return Rows(From<5>(e.a), From<5>(e.f), WithFirst(From<4>(e.a), From<4>(e.f), 0xFF),
                WithFirst(From<4>(e.f), From<3>(e.f), 0xFF));
  case 6: { // horizontal down: averages and filtered samples alternate
    const __m128i mixed = _mm_unpacklo_epi8(e.a, From<1>(e.f)); // A0 F1 A1 F2 ...
    return Rows(WithFirst(From<4>(e.f), From<4>(e.a), 0xFF), From<6>(mixed), From<4>(mixed),
                From<2>(mixed));
  }
  case 7: // vertical left
    return Rows(From<6>(e.a), From<7>(e.f), From<7>(e.a), From<8>(e.f));
  default: { // horizontal up: pairs (A k, F k) stepping down, then left row 3 repeated
    const __m128i pairs = _mm_unpacklo_epi8(e.a, e.f);
    const __m128i upper = _mm_shufflelo_epi16(pairs, _MM_SHUFFLE(1, 2, 2, 3));
    const __m128i last = _mm_set1_epi8(static_cast<char>(_mm_extract_epi16(e.s, 0) >> 8));
    const __m128i lower = WithFirst(last, _mm_shufflelo_epi16(pairs, 0x55), 0xFFFF);
    return _mm_unpacklo_epi64(upper, lower);
  }
  }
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
  const Edge edge = BuildEdge(dst, dst_stride, availability);
  // The source's four rows packed like a candidate, so one SAD instruction costs a direction.
  const __m128i source =
      Rows(Load4(source16), Load4(source16 + 16), Load4(source16 + 32), Load4(source16 + 48));
  __m128i best_block = _mm_setzero_si128();
  int32_t best = -1;
  int32_t best_cost = 0;
  for (const auto &entry : kOrder) {
    if ((availability & entry.needs) != entry.needs)
      continue;
    const __m128i candidate = Predict(entry.mode, edge, availability);
    const __m128i sad = _mm_sad_epu8(source, candidate);
    const int32_t cost = _mm_cvtsi128_si32(sad) + _mm_extract_epi16(sad, 4) +
                         (entry.mode == predicted_mode ? 0 : penalty);
    if (best < 0 || cost < best_cost) {
      best = entry.mode;
      best_cost = cost;
      best_block = candidate;
    }
  }
  for (int y = 0; y < 4; ++y) {
    const int32_t row = _mm_cvtsi128_si32(best_block);
    memcpy(dst + y * dst_stride, &row, 4);
    best_block = _mm_srli_si128(best_block, 4);
  }
  return (best_cost << 4) + best;
}
