/*
 * Rebuilds speech from payload frames, or makes up a frame when one is lost. Both paths produce an
 * excitation and one filter per sub-block and meet in Synthesize, which enhances, filters, rounds
 * and saves what the next frame needs. Decoding also leaves its excitation and last filter with
 * the concealment, and Synthesize leaves the lag that a following concealment repeats at. Since so
 * much state carries over, frames must arrive in stream order, and Init must run before a change
 * of shape.
 */
#include "audio/codecs/ilbc/ilbc_decoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/codecs/ilbc/codebook.h"
#include "audio/codecs/ilbc/excitation_order.h"
#include "audio/codecs/ilbc/frame_bits.h"
#include "audio/codecs/ilbc/lsf.h"
#include "audio/codecs/ilbc/start_state.h"

namespace webrtc {
namespace ilbc {
namespace {

constexpr int kInitialLag = 20;

int16_t ToSample(float value) {
  // NaN fails both range tests below and has no defined result in lround, so it is caught first.
  if (std::isnan(value))
    return 0;
  if (value >= INT16_MAX)
    return INT16_MAX;
  if (value <= INT16_MIN)
    return INT16_MIN;
  return static_cast<int16_t>(std::lround(value));
}

bool AllFinite(const float *values, int count) {
  for (int i = 0; i < count; ++i) {
    if (!std::isfinite(values[i]))
      return false;
  }
  return true;
}

// The lag (20 to 119 samples, as far as the frame reaches back) at which the frame's last 80
// samples correlate best with what precedes them, for the concealment of a next loss.
int LastBlockLag(const float *excitation, int length) {
  constexpr int kBlock = 80;
  constexpr int kMinLag = 20;
  constexpr int kMaxLag = 119;
  const float *target = excitation + length - kBlock;
  int best_lag = kMinLag;
  // Starting below zero lets the first lag win even with a measure of 0, so silence yields 20.
  // Later ties keep the shorter lag.
  float best = -1;
  // The second bound keeps target[i - lag] inside the frame: a 160-sample frame is searched up to
  // lag 80, a 240-sample one up to 119.
  for (int lag = kMinLag; lag <= std::min(kMaxLag, length - kBlock); ++lag) {
    float cross = 0, energy = 0;
    for (int i = 0; i < kBlock; ++i) {
      cross += target[i] * target[i - lag];
      energy += target[i - lag] * target[i - lag];
    }
    // Squaring would hide the sign, so a negative correlation counts as 0. The energy test also
    // avoids dividing by zero.
    const float measure = cross > 0 && energy > 0 ? cross * cross / energy : 0.0f;
    if (measure > best) {
      best = measure;
      best_lag = lag;
    }
  }
  return best_lag;
}

} // namespace

IlbcDecoder::IlbcDecoder() : output_filter_(kOutputHighPassZeros, kOutputHighPassPoles) {
  Init(k30MsShape);
}

void IlbcDecoder::Init(const FrameShape &shape, bool enhance) {
  // Only the address is kept, so the shape must outlive the decoder.
  shape_ = &shape;
  enhance_ = enhance;
  std::memcpy(previous_lsf_, kLsfMean, sizeof(previous_lsf_));
  std::memset(synthesis_memory_, 0, sizeof(synthesis_memory_));
  std::memset(previous_filters_, 0, sizeof(previous_filters_));
  // A leading 1 followed by zeros passes its input through, which is what the delayed sub-blocks
  // of the first frame meet.
  for (int sub = 0; sub < kMaxSubBlocks; ++sub)
    previous_filters_[sub * kLpcLength] = 1;
  enhancer_.Reset();
  concealment_.Reset();
  output_filter_.Reset();
  last_lag_ = kInitialLag;
  previous_concealed_ = false;
}

void IlbcDecoder::Decode(const uint8_t *payload, int16_t *samples) {
  const FrameShape &shape = *shape_;
  FrameParameters frame = UnpackFrame(shape, payload);
  // The start state covers sub-blocks start and start + 1, so the last valid start is 3 of 4 or 5
  // of 6. The test precedes every use of start as an offset. A frame concealed here leaves
  // previous_lsf_ as the last decoded frame set it.
  if (frame.empty_frame != 0 || frame.start < 1 || frame.start > shape.sub_blocks - 1) {
    Conceal(samples);
    return;
  }
  // The first stage is skipped because its index already is the codebook's.
  for (int stage = 1; stage < kStages; ++stage)
    frame.cb_index[0][stage] = ExpandFirstBlockIndex(frame.cb_index[0][stage]);

  float lsf[kMaxLsfVectors * kLpcOrder];
  for (int vector = 0; vector < shape.lsf_vectors; ++vector)
    DequantizeLsf(frame.lsf_index + vector * kLsfSplits, lsf + vector * kLpcOrder);
  StabilizeLsf(lsf, shape.lsf_vectors);
  float filters[kMaxSubBlocks * kLpcLength];
  SubBlockFilters(shape, previous_lsf_, lsf, 0, filters);
  // Saved only after SubBlockFilters has read the old vector. With two vectors per frame the
  // second is the one kept.
  std::memcpy(previous_lsf_, lsf + (shape.lsf_vectors - 1) * kLpcOrder, sizeof(previous_lsf_));

  float excitation[kMaxFrameSamples] = {};
  DecodeStartState(frame.scale_index, frame.state_index, filters + (frame.start - 1) * kLpcLength,
                   shape.state_short_samples,
                   excitation + StartStatePosition(shape, frame.start, frame.state_first));
  // Segments build on excitation decoded before them, so the start state has to be in place first.
  // Block 0 is the rest of the start state's 80 samples; blocks from 1 on map to row block - 1.
  ForEachCodedSegment(
      shape, frame.start, frame.state_first, excitation,
      [&](const CodedSegment &segment, const float *memory, int memory_length, float *out) {
        const bool remainder = segment.block == 0;
        ConstructSegment(remainder ? frame.extra_cb_index : frame.cb_index[segment.block - 1],
                         remainder ? frame.extra_gain_index : frame.gain_index[segment.block - 1],
                         memory, memory_length, segment.length, out);
      });
  concealment_.Remember(shape, excitation, filters + (shape.sub_blocks - 1) * kLpcLength);
  Synthesize(excitation, filters, false, samples);
}

void IlbcDecoder::Conceal(int16_t *samples) {
  const FrameShape &shape = *shape_;
  float excitation[kMaxFrameSamples];
  float filters[kMaxSubBlocks * kLpcLength];
  concealment_.Conceal(shape, last_lag_, excitation, filters);
  // One filter serves the whole concealed frame.
  for (int sub = 1; sub < shape.sub_blocks; ++sub)
    std::memcpy(filters + sub * kLpcLength, filters, sizeof(float) * kLpcLength);
  Synthesize(excitation, filters, true, samples);
}

void IlbcDecoder::Synthesize(const float *excitation, const float *filters, bool concealed,
                             int16_t *samples) {
  const FrameShape &shape = *shape_;
  float speech[kMaxFrameSamples];
  if (enhance_) {
    last_lag_ = enhancer_.Process(shape, excitation, previous_concealed_, speech);
  } else {
    std::memcpy(speech, excitation, sizeof(float) * shape.frame_samples);
    last_lag_ = LastBlockLag(excitation, shape.frame_samples);
  }
  const int delay = enhance_ ? shape.synthesis_delay_sub_blocks : 0;
  for (int sub = 0; sub < shape.sub_blocks; ++sub) {
    // The filters must lag as the enhanced signal does. With 4 sub-blocks and a delay of 1,
    // sub-block 0 takes the previous frame's filter 3 and sub-block 1 this frame's filter 0; with
    // 6 and 2, the first two take the previous filters 4 and 5.
    const float *filter = sub < delay
                              ? previous_filters_ + (shape.sub_blocks - delay + sub) * kLpcLength
                              : filters + (sub - delay) * kLpcLength;
    SynthesisFilter(speech + sub * kSubBlockSamples, filter, kSubBlockSamples, synthesis_memory_);
  }
  output_filter_.Process(speech, shape.frame_samples, speech);
  // A hostile frame can make a filter unstable: its overflow must not outlive the frame.
  if (!AllFinite(synthesis_memory_, kLpcOrder) || !AllFinite(speech, shape.frame_samples)) {
    // This frame is still written out, with ToSample bounding each sample; the cleared memories
    // let the next one start from rest.
    std::memset(synthesis_memory_, 0, sizeof(synthesis_memory_));
    output_filter_.Reset();
  }
  for (int n = 0; n < shape.frame_samples; ++n)
    samples[n] = ToSample(speech[n]);
  // Overwritten only after the loop above has used the old filters. Concealed frames are saved
  // too, since their tail is also synthesised in the next call.
  std::memcpy(previous_filters_, filters, sizeof(float) * shape.sub_blocks * kLpcLength);
  previous_concealed_ = concealed;
}

} // namespace ilbc
} // namespace webrtc
