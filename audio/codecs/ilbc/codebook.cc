/*
 * Cuts codebook vectors out of past samples and turns gain indices into gains. A Codebook only
 * points at the caller's memory and builds vectors on request, running the expansion filter once,
 * when a second-section vector is first needed. ConstructSegment decodes the gains, then sums the
 * weighted vectors of the stages. QuantizeGain picks from the same tables as DecodeGains under the
 * same scale floor, which keeps encoder and decoder gains in step.
 */
#include "audio/codecs/ilbc/codebook.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace webrtc {
namespace ilbc {
namespace {

constexpr int kExpansionTaps = 8;
constexpr int kExpansionDelay = 4;
// The repeating vectors blend their last five samples of the first period into the second.
constexpr int kBlendSamples = 5;
constexpr float kBlendStep = 0.2f;
constexpr float kMinGainScale = 0.1f;

const float *GainLevels(int stage) {
  switch (stage) {
  case 0:
    return kGainLevels5Bit;
  case 1:
    return kGainLevels4Bit;
  default:
    return kGainLevels3Bit;
  }
}

int GainLevelCount(int stage) { return 32 >> stage; }

} // namespace

Codebook::Codebook(const float *memory, int memory_length, int length)
    : memory_(memory), memory_length_(memory_length), length_(length),
      plain_vectors_(memory_length - length + 1) {
  // With 85 samples of memory and a 40-sample target there are 46 plain cuts and 20 repeating
  // vectors, so a section of 66.
  section_size_ = plain_vectors_ + (length == kSubBlockSamples ? length / 2 : 0);
}

const float *Codebook::FilteredMemory() {
  if (!filtered_ready_) {
    // The memory between zeros, filtered tap by tap: each output sums in the same order.
    float padded[kExpansionTaps + kCodebookMemory] = {};
    // Output n reads inputs n - 3 to n + 4; this offset leaves three zeros before the memory and
    // at least four after it.
    float *const memory = padded + kExpansionTaps - 1 - kExpansionDelay;
    std::memcpy(memory, memory_, sizeof(float) * memory_length_);
    std::fill(filtered_, filtered_ + memory_length_, 0.0f);
    for (int tap = 0; tap < kExpansionTaps; ++tap) {
      const float *source = memory + kExpansionDelay - tap;
      for (int n = 0; n < memory_length_; ++n)
        filtered_[n] += kCodebookExpansionFilter[tap] * source[n];
    }
    filtered_ready_ = true;
  }
  return filtered_;
}

bool Codebook::Vector(int index, float *out) {
  const bool expanded = index >= section_size_;
  const int position = expanded ? index - section_size_ : index;
  const int end = memory_length_;
  // Tested before the plain cuts, where a negative position would pass and read beyond the newest
  // sample.
  if (index < 0) {
    std::memset(out, 0, sizeof(float) * length_);
    return false;
  }
  if (position < plain_vectors_) {
    const float *source = expanded ? FilteredMemory() : memory_;
    std::memcpy(out, source + end - position - length_, sizeof(float) * length_);
    return true;
  }
  // A repeating vector: the last `period` samples, then the ones `span` back; the span is twice
  // the period for 40-sample targets (for others the expanded section's last two are odd).
  const int span = 2 * (position - plain_vectors_) + length_;
  const int period = span / 2;
  if (span > end || period < kBlendSamples) {
    std::memset(out, 0, sizeof(float) * length_);
    return false;
  }
  // With period 20, outputs 0 to 14 are the start of the last 20 samples, 15 to 19 fade towards
  // the samples just before those (weights 0 to 0.8), and 20 to 39 are the last 20 again.
  const float *source = expanded ? FilteredMemory() : memory_;
  const float *recent = source + end - period;
  const float *older = source + end - span;
  for (int j = 0; j < period - kBlendSamples; ++j)
    out[j] = recent[j];
  float blend = 0;
  for (int j = period - kBlendSamples; j < period; ++j) {
    out[j] = (1.0f - blend) * recent[j] + blend * older[j];
    blend += kBlendStep;
  }
  for (int j = period; j < length_; ++j)
    out[j] = older[j];
  return true;
}

void DecodeGains(const int *gain_index, float *gains) {
  float scale = 1.0f;
  for (int stage = 0; stage < kStages; ++stage) {
    gains[stage] = scale * GainLevels(stage)[gain_index[stage]];
    // The next stage's scale is a magnitude, so a negative gain does not flip the later signs; a
    // gain of 0.05 still gives a scale of 0.1.
    scale = std::fmax(std::fabs(gains[stage]), kMinGainScale);
  }
}

int QuantizeGain(int stage, float gain, float scale, float *quantized) {
  scale = std::fmax(scale, kMinGainScale);
  const float *levels = GainLevels(stage);
  int best = 0;
  float best_error = 0;
  for (int i = 0; i < GainLevelCount(stage); ++i) {
    const float error = (gain - scale * levels[i]) * (gain - scale * levels[i]);
    if (i == 0 || error < best_error) {
      best = i;
      best_error = error;
    }
  }
  *quantized = scale * levels[best];
  return best;
}

void ConstructSegment(const int *index, const int *gain_index, const float *memory,
                      int memory_length, int length, float *out) {
  float gains[kStages];
  DecodeGains(gain_index, gains);
  Codebook codebook(memory, memory_length, length);
  float vector[kSubBlockSamples];
  // Cleared before the vectors are cut, so out must not overlap memory.
  std::memset(out, 0, sizeof(float) * length);
  for (int stage = 0; stage < kStages; ++stage) {
    codebook.Vector(index[stage], vector);
    for (int j = 0; j < length; ++j)
      out[j] += gains[stage] * vector[j];
  }
}

} // namespace ilbc
} // namespace webrtc
