#include "audio/codecs/ilbc/enhancer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace webrtc {
namespace ilbc {
namespace {

constexpr int kHalfBlock = Enhancer::kBlockSamples / 2;
// Pitch-synchronous blocks taken on each side of the enhanced one.
constexpr int kSideBlocks = 3;
constexpr int kSequenceBlocks = 2 * kSideBlocks + 1;
// How far a synchronous block may lie from where one period predicts it, and the margin it
// keeps from the buffer's ends.
constexpr int kSlop = 2;
constexpr int kOverhang = 2;
constexpr int kUpsampling = 4;
constexpr int kFilterHalf = 3;
constexpr int kFilterTaps = 2 * kFilterHalf + 1;
constexpr int kMaxCorrelations = 2 * kSlop + 1;
constexpr float kMaxChange = 0.05f;
// The pitch search on the 2:1 down-sampled history: lags 10 to 59 over 40 samples, 60 samples in.
constexpr int kDownsampledLookBack = 120;
constexpr int kDownsamplingTaps = 7;
constexpr int kDownsamplingDelay = 3;
constexpr int kMinDownsampledLag = 10;
constexpr int kMaxDownsampledLag = 60;
constexpr int kDownsampledStart = 60;
constexpr int kMaxDownsampled = (3 * Enhancer::kBlockSamples + kDownsampledLookBack) / 2;
// The look-ahead blend limits the predicted samples to twice the level of the ones they replace,
// easing into the limit over the last ten.
constexpr float kMaxPredictedLevel = 2.0f;
constexpr int kLevelRamp = 10;

// The pitch correlation measure: c^2 / e where c > 0, else 0.
float Correlation(const float *target, const float *regressor, int length) {
  float cross = 0, energy = 0;
  for (int i = 0; i < length; ++i) {
    cross += target[i] * regressor[i];
    energy += regressor[i] * regressor[i];
  }
  return cross > 0 ? cross * cross / energy : 0.0f;
}

int NearestIndex(const float *values, int count, float value) {
  int best = 0;
  float best_distance = (values[0] - value) * (values[0] - value);
  for (int i = 1; i < count; ++i) {
    const float distance = (values[i] - value) * (values[i] - value);
    if (distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return best;
}

const float *Phase(int phase) { return kEnhancerUpsamplingFilters + phase * kFilterTaps; }

// Finds the 80 samples near `estimate` that best match the block at `center`, to a quarter
// sample, and writes them (interpolated) to `segment`; returns the position it found.
float Refine(const float *buffer, int center, float estimate, float *segment) {
  const int rounded = static_cast<int>(estimate - 0.5f);
  const int search_start =
      std::clamp(rounded - kSlop, 0, Enhancer::kBufferSamples - Enhancer::kBlockSamples - 1);
  const int search_end =
      std::min(rounded + kSlop, Enhancer::kBufferSamples - Enhancer::kBlockSamples - 1);
  const int count = std::max(search_end - search_start + 1, 1);
  // Sample by sample for all candidates at once: each keeps its own sum in the same order.
  float correlation[kMaxCorrelations] = {};
  for (int j = 0; j < Enhancer::kBlockSamples; ++j) {
    const float at_center = buffer[center + j];
    for (int i = 0; i < count; ++i)
      correlation[i] += buffer[search_start + i + j] * at_center;
  }
  // Up-sampled correlations, zero beyond the ends; short rows use the filters' middle taps.
  const int half = count < kFilterTaps ? count / 2 : kFilterHalf;
  int best = 0;
  float best_value = 0;
  for (int n = 0; n < count; ++n) {
    for (int phase = 0; phase < kUpsampling; ++phase) {
      float sum = 0;
      for (int m = kFilterHalf - half; m <= kFilterHalf + half; ++m) {
        const int at = n + kFilterHalf - m;
        if (at >= 0 && at < count)
          sum += correlation[at] * Phase(phase)[m];
      }
      const int index = n * kUpsampling + phase;
      if (index == 0 || sum > best_value) {
        best = index;
        best_value = sum;
      }
    }
  }
  const int whole = (best + kUpsampling - 1) / kUpsampling;
  const int fraction = whole * kUpsampling - best;
  const int first = search_start + whole - kFilterHalf;
  constexpr int kSpan = Enhancer::kBlockSamples + 2 * kFilterHalf;
  float samples[kSpan];
  for (int i = 0; i < kSpan; ++i) {
    const int at = first + i;
    samples[i] = at >= 0 && at < Enhancer::kBufferSamples ? buffer[at] : 0.0f;
  }
  const float *taps = Phase(fraction);
  std::fill(segment, segment + Enhancer::kBlockSamples, 0.0f);
  for (int j = 0; j < kFilterTaps; ++j) {
    for (int i = 0; i < Enhancer::kBlockSamples; ++i)
      segment[i] += samples[i + j] * taps[j];
  }
  return static_cast<float>(search_start) + static_cast<float>(best) / kUpsampling + 1.0f;
}

// The block rebuilt from its synchronous neighbours (`sequence`, the block itself in the middle)
// within the allowed change.
void Smooth(const float *sequence, float *out) {
  constexpr int kN = Enhancer::kBlockSamples;
  float surround[kN] = {};
  for (int k = 0; k < kSequenceBlocks; ++k) {
    if (k == kSideBlocks)
      continue;
    const float weight =
        0.5f * (1.0f - std::cos(2.0f * static_cast<float>(M_PI) * (k + 1) / (kSequenceBlocks + 1)));
    for (int i = 0; i < kN; ++i)
      surround[i] += sequence[k * kN + i] * weight;
  }
  const float *current = sequence + kSideBlocks * kN;
  float w00 = 0, w10 = 0, w11 = 0;
  for (int i = 0; i < kN; ++i) {
    w00 += current[i] * current[i];
    w11 += surround[i] * surround[i];
    w10 += surround[i] * current[i];
  }
  if (std::fabs(w11) < 1.0f)
    w11 = 1.0f;
  const float c = std::sqrt(w00 / w11);
  float error = 0;
  for (int i = 0; i < kN; ++i) {
    out[i] = c * surround[i];
    error += (current[i] - out[i]) * (current[i] - out[i]);
  }
  if (error <= kMaxChange * w00)
    return;
  // The change would be too large: the mix of surround and block at the limit.
  if (w00 < 1.0f)
    w00 = 1.0f;
  const float denominator = (w11 * w00 - w10 * w10) / (w00 * w00);
  float a = 0, b = 1;
  if (denominator > 0.0001f) {
    a = std::sqrt((kMaxChange - kMaxChange * kMaxChange / 4) / denominator);
    b = 1.0f - kMaxChange / 2 - a * w10 / w00;
  }
  for (int i = 0; i < kN; ++i)
    out[i] = a * surround[i] + b * current[i];
}

} // namespace

void Enhancer::Reset() {
  std::memset(buffer_, 0, sizeof(buffer_));
  std::fill(periods_, periods_ + kBlocks, 40.0f);
}

void Enhancer::EstimatePitch(const FrameShape &shape) {
  const int new_blocks = shape.frame_samples / kBlockSamples;
  const int older_blocks = kBlocks - new_blocks;
  // The down-sampled history from 120 samples before the new blocks' first; the samples before
  // it in the buffer prime the filter.
  const float *input = buffer_ + older_blocks * kBlockSamples - kDownsampledLookBack;
  const int length = new_blocks * kBlockSamples + kDownsampledLookBack;
  float downsampled[kMaxDownsampled];
  int produced = 0;
  for (int i = kDownsamplingDelay; i < length; i += 2) {
    float sum = 0;
    for (int j = 0; j < kDownsamplingTaps; ++j)
      sum += kEnhancerDownsamplingFilter[j] * input[i - j];
    downsampled[produced++] = sum;
  }
  float last = 0;
  for (int j = 2; j < kDownsamplingTaps; ++j)
    last += kEnhancerDownsamplingFilter[j] * input[length + 1 - j];
  downsampled[produced] = last;

  constexpr int kLags = kMaxDownsampledLag - kMinDownsampledLag;
  for (int block = 0; block < new_blocks; ++block) {
    const float *target = downsampled + kDownsampledStart + block * kHalfBlock;
    // All lags at once, sample by sample: each lag keeps its own sums in the same order.
    float cross[kLags] = {}, energy[kLags] = {};
    for (int i = 0; i < kHalfBlock; ++i) {
      const float *lagged = target + i - kMinDownsampledLag;
      for (int k = 0; k < kLags; ++k) {
        cross[k] += target[i] * lagged[-k];
        energy[k] += lagged[-k] * lagged[-k];
      }
    }
    int best_k = 0;
    float best = 0;
    for (int k = 0; k < kLags; ++k) {
      const float value = cross[k] > 0 ? cross[k] * cross[k] / energy[k] : 0.0f;
      if (k == 0 || value > best) {
        best = value;
        best_k = k;
      }
    }
    periods_[older_blocks + block] = static_cast<float>(2 * (kMinDownsampledLag + best_k));
  }
}

int Enhancer::BlendConcealedLookAhead(const FrameShape &shape, const float *excitation) {
  const int look_ahead = shape.synthesis_delay_sub_blocks * kSubBlockSamples;
  const int older_blocks = kBlocks - shape.frame_samples / kBlockSamples;
  // The period of the new frame's start near its estimate.
  const int estimate = static_cast<int>(periods_[older_blocks]);
  int lag = estimate - 1;
  float best = Correlation(excitation, excitation + lag, look_ahead);
  for (int candidate = estimate; candidate <= estimate + 1; ++candidate) {
    const float value = Correlation(excitation, excitation + candidate, look_ahead);
    if (value > best) {
      best = value;
      lag = candidate;
    }
  }
  periods_[older_blocks - 1] = static_cast<float>(lag);

  // The look-ahead predicted backwards: the new frame's first `lag` samples, preceded where the
  // period is short by the old samples just before them.
  float *old_end = buffer_ + kBufferSamples - shape.frame_samples;
  float predicted[kBlockSamples];
  const int from_new = std::min(lag, look_ahead);
  for (int t = 0; t < from_new; ++t)
    predicted[look_ahead - 1 - t] = excitation[lag - 1 - t];
  for (int t = 0; t < look_ahead - from_new; ++t)
    predicted[look_ahead - from_new - 1 - t] = old_end[-1 - t];

  float old_energy = 0, predicted_energy = 0;
  for (int i = 0; i < look_ahead; ++i) {
    old_energy += old_end[-1 - i] * old_end[-1 - i];
    predicted_energy += predicted[i] * predicted[i];
  }
  const float old_level = std::sqrt(old_energy / look_ahead);
  const float predicted_level = std::sqrt(predicted_energy / look_ahead);
  if (predicted_level > kMaxPredictedLevel * old_level && predicted_level > 0) {
    const float limit = kMaxPredictedLevel * old_level / predicted_level;
    for (int i = 0; i < look_ahead - kLevelRamp; ++i)
      predicted[i] *= limit;
    for (int i = look_ahead - kLevelRamp; i < look_ahead; ++i)
      predicted[i] *=
          static_cast<float>(i - look_ahead + kLevelRamp) * (1.0f - limit) / kLevelRamp + limit;
  }
  // Cross-fade: the samples nearest the new frame take the most of the prediction.
  for (int i = 0; i < look_ahead; ++i) {
    const float keep = static_cast<float>(i + 1) / static_cast<float>(look_ahead + 1);
    old_end[-1 - i] = old_end[-1 - i] * keep + (1.0f - keep) * predicted[look_ahead - 1 - i];
  }
  return lag;
}

void Enhancer::EnhanceBlock(int block_start, float *out) const {
  float sequence[kSequenceBlocks * kBlockSamples];
  float starts[kSequenceBlocks];
  int period_of[kSequenceBlocks];
  const float middle = 0.5f * static_cast<float>(2 * block_start + kBlockSamples - 1);
  period_of[kSideBlocks] = NearestIndex(kEnhancerPeriodLocations, kBlocks, middle);
  starts[kSideBlocks] = static_cast<float>(block_start);
  std::memcpy(sequence + kSideBlocks * kBlockSamples, buffer_ + block_start,
              sizeof(float) * kBlockSamples);
  // Back in time one period at a time, each step from the block found before.
  for (int q = kSideBlocks - 1; q >= 0; --q) {
    const float period = periods_[period_of[q + 1]];
    starts[q] = starts[q + 1] - period;
    period_of[q] = NearestIndex(kEnhancerPeriodLocations, kBlocks, starts[q] + kHalfBlock - period);
    if (starts[q] - kOverhang >= 0)
      starts[q] = Refine(buffer_, block_start, starts[q], sequence + q * kBlockSamples);
    else
      std::memset(sequence + q * kBlockSamples, 0, sizeof(float) * kBlockSamples);
  }
  // Forward in time, the periods taken where they end.
  float period_ends[kBlocks];
  for (int i = 0; i < kBlocks; ++i)
    period_ends[i] = kEnhancerPeriodLocations[i] - periods_[i];
  for (int q = kSideBlocks + 1; q < kSequenceBlocks; ++q) {
    period_of[q] = NearestIndex(period_ends, kBlocks, starts[q - 1] + kHalfBlock);
    starts[q] = starts[q - 1] + periods_[period_of[q]];
    if (starts[q] + kBlockSamples + kOverhang < kBufferSamples)
      starts[q] = Refine(buffer_, block_start, starts[q], sequence + q * kBlockSamples);
    else
      std::memset(sequence + q * kBlockSamples, 0, sizeof(float) * kBlockSamples);
  }
  Smooth(sequence, out);
}

int Enhancer::Process(const FrameShape &shape, const float *excitation, bool after_concealment,
                      float *out) {
  const int frame = shape.frame_samples;
  const int new_blocks = frame / kBlockSamples;
  std::memmove(buffer_, buffer_ + frame, sizeof(float) * (kBufferSamples - frame));
  std::memcpy(buffer_ + kBufferSamples - frame, excitation, sizeof(float) * frame);
  std::memmove(periods_, periods_ + new_blocks, sizeof(float) * (kBlocks - new_blocks));
  EstimatePitch(shape);
  int lag = static_cast<int>(periods_[kBlocks - 1]);
  if (after_concealment)
    lag = BlendConcealedLookAhead(shape, excitation);
  const int look_ahead = shape.synthesis_delay_sub_blocks * kSubBlockSamples;
  const int first = kBufferSamples - look_ahead - frame;
  for (int block = 0; block < new_blocks; ++block)
    EnhanceBlock(first + block * kBlockSamples, out + block * kBlockSamples);
  return lag;
}

} // namespace ilbc
} // namespace webrtc
