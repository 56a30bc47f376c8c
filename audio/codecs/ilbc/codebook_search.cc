/*
 * Picks a vector and a gain index per stage so that their sum approximates the weighted target.
 * Candidates are cut once from the weighted memory, then each stage matches what the earlier
 * stages left over. The stages must run in order, because each gain is quantised relative to the
 * previous quantised one. A last step may raise only the first gain index.
 */
#include "audio/codecs/ilbc/codebook_search.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/codecs/ilbc/codebook.h"
#include "audio/codecs/ilbc/signal_filters.h"

namespace webrtc {
namespace ilbc {
namespace {

constexpr float kMaxGain = 1.3f;
// The first gain may grow to this multiple of what the search found.
constexpr float kMaxGainCorrection = 2.0f;

float Dot(const float *a, const float *b, int length) {
  float sum = 0;
  for (int i = 0; i < length; ++i)
    sum += a[i] * b[i];
  return sum;
}

} // namespace

void CodebookSearch::Search(const float *target, const float *memory, int memory_length, int length,
                            const float *weight, int block, int *index, int *gain_index) {
  // Memory and target through 1/W(z) from a zero state.
  float weighted[kLpcOrder + kCodebookMemory + kSubBlockSamples] = {};
  float *weighted_memory = weighted + kLpcOrder;
  std::memcpy(weighted_memory, memory, sizeof(float) * memory_length);
  std::memcpy(weighted_memory + memory_length, target, sizeof(float) * length);
  // Filtering memory and target in one run lets the filter enter the target with the state the
  // memory left behind.
  AllPoleInPlace(weighted_memory, weight, memory_length + length);
  float remaining[kSubBlockSamples];
  std::memcpy(remaining, weighted_memory + memory_length, sizeof(float) * length);
  const float target_energy = Dot(remaining, remaining, length);

  Codebook codebook(weighted_memory, memory_length, length);
  const int section = codebook.section_size();
  const int plain = memory_length - length + 1;
  const int *ranges = kCodebookSearchRange[block];
  const int widest = *std::max_element(ranges, ranges + kStages);
  int count = 0;
  for (int half = 0; half < 2; ++half) {
    for (int position = 0; position < section; ++position) {
      // The widest range of the three stages decides what is built, while repeating vectors are
      // always kept. A widest range of 10 with a 40-sample target gives 2 * (10 + 20) = 60
      // candidates.
      if (position < plain && position >= widest)
        continue;
      Candidate &candidate = candidates_[count++];
      candidate.index = half * section + position;
      candidate.position = position;
      codebook.Vector(candidate.index, candidate.vector);
      candidate.energy = Dot(candidate.vector, candidate.vector, length);
    }
  }

  float coded[kSubBlockSamples] = {};
  float gains[kStages];
  for (int stage = 0; stage < kStages; ++stage) {
    const Candidate *best = nullptr;
    float best_measure = 0, best_gain = 0;
    for (int c = 0; c < count; ++c) {
      const Candidate &candidate = candidates_[c];
      // Skipping zero-energy vectors, as silent memory gives, also protects the division below.
      if ((candidate.position < plain && candidate.position >= ranges[stage]) ||
          candidate.energy <= 0)
        continue;
      const float cross = Dot(remaining, candidate.vector, length);
      const float gain = cross / candidate.energy;
      if ((stage == 0 && cross <= 0) || std::fabs(gain) >= kMaxGain)
        continue;
      // This is the drop in squared error at the ideal gain: cross 6 and energy 12 give gain 0.5
      // and a drop of 3.
      const float measure = cross * gain;
      if (best == nullptr || measure > best_measure) {
        best = &candidate;
        best_measure = measure;
        best_gain = gain;
      }
    }
    // Nothing matched: the first vector at the smallest gain.
    float vector[kSubBlockSamples];
    if (best != nullptr) {
      std::memcpy(vector, best->vector, sizeof(float) * length);
      index[stage] = best->index;
    } else {
      codebook.Vector(0, vector);
      index[stage] = 0;
    }
    const float scale = stage == 0 ? 1.0f : std::fabs(gains[stage - 1]);
    if (stage == 0)
      best_gain = std::clamp(best_gain, 0.0f, kMaxGain);
    gain_index[stage] = QuantizeGain(stage, best_gain, scale, &gains[stage]);
    for (int j = 0; j < length; ++j) {
      // Subtracting with the quantised gain leaves its rounding error in the remainder for the
      // next stage to reduce.
      remaining[j] -= gains[stage] * vector[j];
      coded[j] += gains[stage] * vector[j];
    }
  }

  // Squared-error matching codes too little energy where the match is poor: raise the first
  // gain (the later ones scale with it) while the coded energy stays below the target's.
  const float coded_energy = Dot(coded, coded, length);
  // The coded energy is measured once, at this gain, and grows with the square of the raise. With
  // gain 0.5, coded energy 1 and target energy 1.44, levels below 0.6 are accepted; the test is
  // multiplied out to avoid dividing by the gain.
  const float first_gain = gains[0];
  while (gain_index[0] + 1 < 32) {
    const float raised = kGainLevels5Bit[gain_index[0] + 1];
    if (coded_energy * raised * raised >= target_energy * first_gain * first_gain ||
        raised >= kMaxGainCorrection * first_gain)
      break;
    ++gain_index[0];
  }
}

} // namespace ilbc
} // namespace webrtc
