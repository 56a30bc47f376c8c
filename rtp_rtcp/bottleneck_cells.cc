#include "rtp_rtcp/bottleneck_cells.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include "rtp_rtcp/bottleneck_cells_blocks.h"
#endif

namespace webrtc {
namespace bottleneck_cells {

#if defined(__x86_64__) || defined(__i386__)
// Built in their own files for their instruction sets.
void StepAvx(const Cells &cells, int lowest, const PacketStep &step, float *carry, BestCell *best);
void StepAvx512(const Cells &cells, int lowest, const PacketStep &step, float *carry,
                BestCell *best);
#endif

namespace {

// Cell i's step from the queue it holds after the hand-down.
void StepCell(const Cells &c, int i, float handed, const PacketStep &p);

#if defined(__SSE2__)
struct Sse2 {
  using Vec = __m128;
  static constexpr int kWidth = 4;
  static Vec Set(float value) { return _mm_set1_ps(value); }
  static Vec Load(const float *from) { return _mm_loadu_ps(from); }
  static void Store(float *to, Vec v) { _mm_storeu_ps(to, v); }
  static float First(Vec v) { return _mm_cvtss_f32(v); }
  static Vec Add(Vec a, Vec b) { return _mm_add_ps(a, b); }
  static Vec Sub(Vec a, Vec b) { return _mm_sub_ps(a, b); }
  static Vec Mul(Vec a, Vec b) { return _mm_mul_ps(a, b); }
  static Vec Div(Vec a, Vec b) { return _mm_div_ps(a, b); }
  // b where either is NaN, as the scalar `a > b ? a : b`.
  static Vec Max(Vec a, Vec b) { return _mm_max_ps(a, b); }
  static Vec Min(Vec a, Vec b) { return _mm_min_ps(a, b); }
  static Vec LessEqual(Vec a, Vec b) { return _mm_cmple_ps(a, b); }
  static Vec Less(Vec a, Vec b) { return _mm_cmplt_ps(a, b); }
  static Vec Greater(Vec a, Vec b) { return _mm_cmpgt_ps(a, b); }
  static Vec And(Vec a, Vec b) { return _mm_and_ps(a, b); }
  static unsigned Bits(Vec mask) { return static_cast<unsigned>(_mm_movemask_ps(mask)); }
  static Vec Select(Vec mask, Vec yes, Vec no) {
    return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
  }
};
#endif

} // namespace

void Offer(BestCell *best, int cell, float cell_variance) {
  if (cell_variance < best->variance || (cell_variance == best->variance && cell < best->index)) {
    best->variance = cell_variance;
    best->index = cell;
  }
}

std::vector<VectorStep> VectorSteps() {
  std::vector<VectorStep> steps;
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init(); // a bank made during static initialisation may come first
  if (__builtin_cpu_supports("avx512f"))
    steps.push_back({16, StepAvx512});
  if (__builtin_cpu_supports("avx"))
    steps.push_back({8, StepAvx});
#endif
#if defined(__SSE2__)
  steps.push_back({4, StepBlocks<Sse2>});
#endif
  steps.push_back({1, nullptr});
  return steps;
}

namespace {

void StepCell(const Cells &c, int i, float handed, const PacketStep &p) {
  const float rate = static_cast<float>(i);
  const float drained = handed - rate * p.x;
  const float f = drained > 0.0f ? drained : 0.0f;
  const float g = f + p.bits;
  const float capacity = rate * kQueueLimitMs;
  const float held_bits = capacity < g ? capacity : g;
  c.queue[i] = held_bits;
  c.ratio[i] += kLearningRate * (f / (g + 1) - c.ratio[i]);
  const float decayed = kPeakDecay * c.peak[i];
  c.peak[i] = held_bits > decayed ? held_bits : decayed;
  if (p.learn == 0.0f)
    return;
  const float explained = p.delay - g / rate;
  const float r = explained - c.mean[i];
  const float moved = c.mean[i] + p.learn * r;
  const float new_mean = moved > 0.0f ? moved : 0.0f;
  const float spread = c.variance[i] + p.learn * ((explained - new_mean) * r - c.variance[i]);
  c.mean[i] = new_mean;
  c.variance[i] = spread > 0.0f ? spread : 0.0f;
}

} // namespace

void StepAll(const Cells &cells, const VectorStep &vector, const PacketStep &step, BestCell *best) {
  // From the top down, so that each cell's hand-down sees the queue of the cell above before
  // that cell's own step changed it.
  const int n = cells.count;
  float carry = cells.queue[n - 1];
  int below_vectors = n;
  if (vector.step != nullptr) {
    below_vectors = n - (n - 2) / vector.width * vector.width;
    vector.step(cells, below_vectors, step, &carry, best);
  }
  for (int i = below_vectors - 1; i >= 1; --i) {
    const float handed = cells.mean[i] <= 0 ? carry : cells.queue[i];
    carry = handed;
    StepCell(cells, i, handed, step);
    if (step.learn != 0.0f && i >= 2 && cells.mean[i] > 0 && cells.variance[i] < kMaxVariance)
      Offer(best, i, cells.variance[i]);
  }
}

} // namespace bottleneck_cells
} // namespace webrtc
