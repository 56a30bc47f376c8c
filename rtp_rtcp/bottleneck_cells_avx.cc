// Built with AVX (products and sums never fused, as in every other width).
#include <immintrin.h>

#include "rtp_rtcp/bottleneck_cells_blocks.h"

namespace webrtc {
namespace bottleneck_cells {
namespace {

struct Avx {
  using Vec = __m256;
  static constexpr int kWidth = 8;
  static Vec Set(float value) { return _mm256_set1_ps(value); }
  static Vec Load(const float *from) { return _mm256_loadu_ps(from); }
  static void Store(float *to, Vec v) { _mm256_storeu_ps(to, v); }
  static float First(Vec v) { return _mm256_cvtss_f32(v); }
  static Vec Add(Vec a, Vec b) { return _mm256_add_ps(a, b); }
  static Vec Sub(Vec a, Vec b) { return _mm256_sub_ps(a, b); }
  static Vec Mul(Vec a, Vec b) { return _mm256_mul_ps(a, b); }
  static Vec Div(Vec a, Vec b) { return _mm256_div_ps(a, b); }
  static Vec Max(Vec a, Vec b) { return _mm256_max_ps(a, b); }
  static Vec Min(Vec a, Vec b) { return _mm256_min_ps(a, b); }
  static Vec LessEqual(Vec a, Vec b) { return _mm256_cmp_ps(a, b, _CMP_LE_OQ); }
  static Vec Less(Vec a, Vec b) { return _mm256_cmp_ps(a, b, _CMP_LT_OQ); }
  static Vec Greater(Vec a, Vec b) { return _mm256_cmp_ps(a, b, _CMP_GT_OQ); }
  static Vec And(Vec a, Vec b) { return _mm256_and_ps(a, b); }
  static unsigned Bits(Vec mask) { return static_cast<unsigned>(_mm256_movemask_ps(mask)); }
  // Bitwise, not blendv: GCC turns a blendv into a sign test that AVX without AVX2 can only do
  // lane by lane, with a branch per lane.
  static Vec Select(Vec mask, Vec yes, Vec no) {
    return _mm256_or_ps(_mm256_and_ps(mask, yes), _mm256_andnot_ps(mask, no));
  }
};

} // namespace

void StepAvx(const Cells &cells, int lowest, const PacketStep &step, float *carry, BestCell *best) {
  StepBlocks<Avx>(cells, lowest, step, carry, best);
}

} // namespace bottleneck_cells
} // namespace webrtc
