/*
 * Codes a frame by analysis and local decoding. The input is filtered and its LSFs quantised, the
 * quantised filters turn it into a residual, and the start state is placed where that residual is
 * strongest. Every segment is then searched and at once reconstructed, so each search draws on the
 * same past excitation a decoder would have. LSFs and filter memories carry over from frame to
 * frame, so frames must be coded in stream order.
 */
#include "audio/codecs/ilbc/ilbc_encoder.h"

#include <cstring>

#include "audio/codecs/ilbc/codebook.h"
#include "audio/codecs/ilbc/excitation_order.h"
#include "audio/codecs/ilbc/frame_bits.h"
#include "audio/codecs/ilbc/lsf.h"
#include "audio/codecs/ilbc/start_state.h"

namespace webrtc {
namespace ilbc {
namespace {

// Perceptual weighting 1/A(z/0.4222) with the unquantised filters (RFC 3951 section 3.4).
constexpr float kWeightingChirp = 0.4222f;

// The pair of sub-blocks with the most residual energy, their ends tapered and the pairs near
// the frame's middle favoured (RFC 3951 section 3.5.1); counted from 1.
int ChooseStart(const FrameShape &shape, const float *residual) {
  constexpr int kTaper = 5;
  constexpr float kPairWeights30Ms[5] = {0.8f, 0.9f, 1.0f, 0.9f, 0.8f};
  constexpr float kPairWeights20Ms[3] = {0.9f, 1.0f, 0.9f};
  // Six sub-blocks form five overlapping pairs, four form three; each table has one weight per
  // pair.
  const float *pair_weights = shape.sub_blocks == 6 ? kPairWeights30Ms : kPairWeights20Ms;
  int best = 1;
  float best_energy = 0;
  for (int start = 1; start < shape.sub_blocks; ++start) {
    const float *pair = residual + (start - 1) * kSubBlockSamples;
    float energy = 0;
    for (int i = 0; i < kStateSamples; ++i) {
      // The weights rise 1/6, 2/6 up to 5/6 over the first five samples and fall from 5/6 to 1/6
      // over the last five, so energy at the very edge of a pair counts little.
      float weight = 1.0f;
      if (i < kTaper)
        weight = static_cast<float>(i + 1) / (kTaper + 1);
      else if (i >= kStateSamples - kTaper)
        weight = static_cast<float>(kStateSamples - i) / (kTaper + 1);
      energy += weight * pair[i] * pair[i];
    }
    energy *= pair_weights[start - 1];
    // The strict comparison gives ties to the earlier pair, so a silent frame starts at 1.
    if (start == 1 || energy > best_energy) {
      best = start;
      best_energy = energy;
    }
  }
  return best;
}

float Energy(const float *samples, int count) {
  float sum = 0;
  for (int i = 0; i < count; ++i)
    sum += samples[i] * samples[i];
  return sum;
}

} // namespace

IlbcEncoder::IlbcEncoder() : input_filter_(kInputHighPassZeros, kInputHighPassPoles) {
  Init(k30MsShape);
}

void IlbcEncoder::Init(const FrameShape &shape) {
  shape_ = &shape;
  input_filter_.Reset();
  analysis_.Reset();
  // Both LSF histories start at the same mean as the decoder's, so the first frame's synthesis
  // filters are built from the same previous vector on both sides.
  std::memcpy(previous_lsf_, kLsfMean, sizeof(previous_lsf_));
  std::memcpy(previous_quantized_lsf_, kLsfMean, sizeof(previous_quantized_lsf_));
  std::memset(analysis_memory_, 0, sizeof(analysis_memory_));
}

void IlbcEncoder::Encode(const int16_t *samples, uint8_t *payload) {
  const FrameShape &shape = *shape_;
  const int length = shape.frame_samples;
  float block[kMaxFrameSamples];
  for (int n = 0; n < length; ++n)
    block[n] = samples[n];
  input_filter_.Process(block, length, block);

  FrameParameters frame;
  float lsf[kMaxLsfVectors * kLpcOrder];
  float quantized[kMaxLsfVectors * kLpcOrder];
  analysis_.Analyze(shape, block, lsf);
  for (int vector = 0; vector < shape.lsf_vectors; ++vector)
    QuantizeLsf(lsf + vector * kLpcOrder, frame.lsf_index + vector * kLsfSplits,
                quantized + vector * kLpcOrder);
  // The decoder applies the same step to its dequantised vectors; leaving it out here would let
  // the two sides' filters differ.
  StabilizeLsf(quantized, shape.lsf_vectors);
  float synthesis[kMaxSubBlocks * kLpcLength];
  float weighting[kMaxSubBlocks * kLpcLength];
  // The synthesis filters come from the quantised LSFs, which the decoder can rebuild. The
  // weighting filters steer only the choices made here, so they can use the unquantised ones.
  SubBlockFilters(shape, previous_quantized_lsf_, quantized, 0, synthesis);
  SubBlockFilters(shape, previous_lsf_, lsf, kWeightingChirp, weighting);
  // Offset of the frame's last LSF vector: 0 with one vector, 10 with two. It is saved only after
  // both filter sets have used the older one.
  const int last = (shape.lsf_vectors - 1) * kLpcOrder;
  std::memcpy(previous_lsf_, lsf + last, sizeof(previous_lsf_));
  std::memcpy(previous_quantized_lsf_, quantized + last, sizeof(previous_quantized_lsf_));

  float residual[kMaxFrameSamples];
  // The residual is taken with the quantised filters, since those are what the decoder will
  // synthesise with. The memory runs on across sub-blocks and into the next frame.
  for (int sub = 0; sub < shape.sub_blocks; ++sub)
    AnalysisFilter(block + sub * kSubBlockSamples, synthesis + sub * kLpcLength, kSubBlockSamples,
                   residual + sub * kSubBlockSamples, analysis_memory_);

  // The start state: the more energetic end of the chosen pair of sub-blocks.
  frame.start = ChooseStart(shape, residual);
  const int short_samples = shape.state_short_samples;
  const int pair = (frame.start - 1) * kSubBlockSamples;
  // Compares the two possible placements within the pair, which overlap: with 58 samples, 0 to 57
  // against 22 to 79. Equal energies choose the later one.
  frame.state_first = Energy(residual + pair, short_samples) >
                              Energy(residual + pair + kStateSamples - short_samples, short_samples)
                          ? 1
                          : 0;
  const int position = StartStatePosition(shape, frame.start, frame.state_first);
  const float *state_synthesis = synthesis + (frame.start - 1) * kLpcLength;
  // The sixth argument is where the pair's second sub-block begins inside the coded part: 40 when
  // it starts the pair, otherwise 57 - 40 = 17 or 58 - 40 = 18, because the part then begins 23 or
  // 22 samples in.
  EncodeStartState(residual + position, state_synthesis, weighting + (frame.start - 1) * kLpcLength,
                   short_samples,
                   frame.state_first ? kSubBlockSamples : short_samples - kSubBlockSamples,
                   &frame.scale_index, frame.state_index);
  float excitation[kMaxFrameSamples] = {};
  // The excitation gets the decoded start state, not the residual, because the codebook searches
  // below must see what the decoder sees.
  DecodeStartState(frame.scale_index, frame.state_index, state_synthesis, short_samples,
                   excitation + position);

  // Every other segment against the residual, in the decoder's order and direction, each
  // decoded at once so that the next one's codebook holds what the decoder will have.
  ForEachCodedSegment(
      shape, frame.start, frame.state_first, excitation,
      [&](const CodedSegment &segment, const float *memory, int memory_length, float *out) {
        float target[kSubBlockSamples];
        // A reversed segment is coded backwards in time, so its target is flipped to match: with
        // first_sample 40 and length 40, k = 0 reads sample 79 and k = 39 reads sample 40.
        for (int k = 0; k < segment.length; ++k)
          target[k] = residual[segment.reversed ? segment.first_sample + segment.length - 1 - k
                                                : segment.first_sample + k];
        const bool remainder = segment.block == 0;
        int *index = remainder ? frame.extra_cb_index : frame.cb_index[segment.block - 1];
        int *gain_index = remainder ? frame.extra_gain_index : frame.gain_index[segment.block - 1];
        // The search must come before ConstructSegment, which reads the indices it stores and
        // extends the excitation for the next segment.
        search_.Search(target, memory, memory_length, segment.length,
                       weighting + segment.sub_block * kLpcLength, segment.block, index,
                       gain_index);
        ConstructSegment(index, gain_index, memory, memory_length, segment.length, out);
      });
  // Compacted only now, because ConstructSegment above needs the codebook's own numbering. The
  // decoder reverses this right after unpacking.
  for (int stage = 1; stage < kStages; ++stage)
    frame.cb_index[0][stage] = CompactFirstBlockIndex(frame.cb_index[0][stage]);
  PackFrame(shape, frame, payload);
}

} // namespace ilbc
} // namespace webrtc
