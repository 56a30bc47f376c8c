// Built with AVX-512F (products and sums never fused, as in every other width).
#include <immintrin.h>

#include "rtp_rtcp/bottleneck_cells_blocks.h"

namespace webrtc {
namespace bottleneck_cells {
namespace {

struct Avx512 {
  using Vec = __m512;
  static constexpr int kWidth = 16;
  static Vec Set(float value) { return _mm512_set1_ps(value); }
  static Vec Load(const float *from) { return _mm512_loadu_ps(from); }
  static void Store(float *to, Vec v) { _mm512_storeu_ps(to, v); }
  static float First(Vec v) { return _mm512_cvtss_f32(v); }
  static Vec Add(Vec a, Vec b) { return _mm512_add_ps(a, b); }
  static Vec Sub(Vec a, Vec b) { return _mm512_sub_ps(a, b); }
  static Vec Mul(Vec a, Vec b) { return _mm512_mul_ps(a, b); }
  static Vec Div(Vec a, Vec b) { return _mm512_div_ps(a, b); }
  // The zero-masked forms: the plain ones read an undefined register that GCC warns about.
  static Vec Max(Vec a, Vec b) { return _mm512_maskz_max_ps(0xFFFF, a, b); }
  static Vec Min(Vec a, Vec b) { return _mm512_maskz_min_ps(0xFFFF, a, b); }
  static __mmask16 LessEqual(Vec a, Vec b) { return _mm512_cmp_ps_mask(a, b, _CMP_LE_OQ); }
  static __mmask16 Less(Vec a, Vec b) { return _mm512_cmp_ps_mask(a, b, _CMP_LT_OQ); }
  static __mmask16 Greater(Vec a, Vec b) { return _mm512_cmp_ps_mask(a, b, _CMP_GT_OQ); }
  static __mmask16 And(__mmask16 a, __mmask16 b) { return a & b; }
  static unsigned Bits(__mmask16 mask) { return mask; }
  static Vec Select(__mmask16 mask, Vec yes, Vec no) { return _mm512_mask_blend_ps(mask, no, yes); }
};

} // namespace

void StepAvx512(const Cells &cells, int lowest, const PacketStep &step, float *carry,
                BestCell *best) {
  StepBlocks<Avx512>(cells, lowest, step, carry, best);
}

} // namespace bottleneck_cells
} // namespace webrtc
