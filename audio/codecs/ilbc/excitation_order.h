// The order in which encoder and decoder code a frame's excitation around its start state
// (RFC 3951 sections 3.6.1 and 4.3): first the rest of the start state's 80 samples, then the
// sub-blocks after it, then those before it, the latter two time-reversed, each with a codebook
// memory of what is coded already. Header-only; runs on the caller's thread.
#ifndef AUDIO_CODECS_ILBC_EXCITATION_ORDER_H_
#define AUDIO_CODECS_ILBC_EXCITATION_ORDER_H_

#include <cstring>

#include "audio/codecs/ilbc/frame_shape.h"

namespace webrtc {
namespace ilbc {

// One codebook-coded segment of a frame.
struct CodedSegment {
  // 0: the start state's remainder; from 1 the 40-sample sub-blocks in coding order.
  int block;
  int length;
  // The segment's earliest sample in the frame.
  int first_sample;
  // Coded from its last sample towards its first (the segment precedes the start state).
  bool reversed;
  // The sub-block whose filters the segment lies in.
  int sub_block;
};

// Where the scalar-coded part of the start state begins in the frame.
inline int StartStatePosition(const FrameShape &shape, int start, int state_first) {
  const int first = (start - 1) * kSubBlockSamples;
  return state_first ? first : first + kStateSamples - shape.state_short_samples;
}

// With the scalar-coded start state in place in `excitation` (shape.frame_samples samples),
// calls code(segment, memory, memory_length, out) for every codebook-coded segment in coding
// order; `memory` ends with the latest coded samples in the segment's direction and `out` takes
// the segment's samples in that direction. Fills the rest of `excitation` from them.
template <typename CodeSegment>
void ForEachCodedSegment(const FrameShape &shape, int start, int state_first, float *excitation,
                         CodeSegment &&code) {
  float memory[kCodebookMemory];
  float reversed[kMaxFrameSamples];
  const int short_samples = shape.state_short_samples;
  const int remainder = kStateSamples - short_samples;
  const int state_position = StartStatePosition(shape, start, state_first);
  float *const remainder_memory = memory + kCodebookMemory - kStartStateCodebookMemory;

  // The start state's remainder, after its scalar-coded part or (reversed) before it.
  std::memset(memory, 0, sizeof(memory));
  if (state_first) {
    std::memcpy(memory + kCodebookMemory - short_samples, excitation + state_position,
                sizeof(float) * short_samples);
    code(CodedSegment{0, remainder, state_position + short_samples, false, start}, remainder_memory,
         kStartStateCodebookMemory, excitation + state_position + short_samples);
  } else {
    for (int k = 0; k < short_samples; ++k)
      memory[kCodebookMemory - 1 - k] = excitation[state_position + k];
    code(CodedSegment{0, remainder, state_position - remainder, true, start - 1}, remainder_memory,
         kStartStateCodebookMemory, reversed);
    for (int k = 0; k < remainder; ++k)
      excitation[state_position - 1 - k] = reversed[k];
  }

  int block = 1;
  const int state_begin = (start - 1) * kSubBlockSamples;
  // Forward: the sub-blocks after the start state, each appended to the memory.
  const int forward = shape.sub_blocks - start - 1;
  std::memset(memory, 0, sizeof(memory));
  std::memcpy(memory + kCodebookMemory - kStateSamples, excitation + state_begin,
              sizeof(float) * kStateSamples);
  for (int sub = 0; sub < forward; ++sub, ++block) {
    const int memory_length = kSubBlockCodebookMemory[block - 1];
    const int first = state_begin + kStateSamples + sub * kSubBlockSamples;
    float *out = excitation + first;
    code(CodedSegment{block, kSubBlockSamples, first, false, first / kSubBlockSamples},
         memory + kCodebookMemory - memory_length, memory_length, out);
    std::memmove(memory, memory + kSubBlockSamples,
                 sizeof(float) * (kCodebookMemory - kSubBlockSamples));
    std::memcpy(memory + kCodebookMemory - kSubBlockSamples, out, sizeof(float) * kSubBlockSamples);
  }

  // Backward: the sub-blocks before the start state, time-reversed, the memory reversed too.
  const int backward = start - 1;
  if (backward == 0)
    return;
  std::memset(memory, 0, sizeof(memory));
  int available = kSubBlockSamples * (shape.sub_blocks + 1 - start);
  if (available > kCodebookMemory)
    available = kCodebookMemory;
  for (int k = 0; k < available; ++k)
    memory[kCodebookMemory - 1 - k] = excitation[state_begin + k];
  for (int sub = 0; sub < backward; ++sub, ++block) {
    const int memory_length = kSubBlockCodebookMemory[block - 1];
    const int first = state_begin - (sub + 1) * kSubBlockSamples;
    float *out = reversed + sub * kSubBlockSamples;
    code(CodedSegment{block, kSubBlockSamples, first, true, first / kSubBlockSamples},
         memory + kCodebookMemory - memory_length, memory_length, out);
    std::memmove(memory, memory + kSubBlockSamples,
                 sizeof(float) * (kCodebookMemory - kSubBlockSamples));
    std::memcpy(memory + kCodebookMemory - kSubBlockSamples, out, sizeof(float) * kSubBlockSamples);
  }
  for (int k = 0; k < backward * kSubBlockSamples; ++k)
    excitation[backward * kSubBlockSamples - 1 - k] = reversed[k];
}

} // namespace ilbc
} // namespace webrtc

#endif // AUDIO_CODECS_ILBC_EXCITATION_ORDER_H_
