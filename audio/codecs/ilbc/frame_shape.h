// The two iLBC frame modes (RFC 3951 sections 2 and 3.8) and the sizes every part of the codec
// shares. Constant data; any thread.
#ifndef AUDIO_CODECS_ILBC_FRAME_SHAPE_H_
#define AUDIO_CODECS_ILBC_FRAME_SHAPE_H_

#include "audio/codecs/ilbc/standard_tables.h"

namespace webrtc {
namespace ilbc {

constexpr int kLpcOrder = 10;
// Coefficients of one LPC filter, the leading 1 included.
constexpr int kLpcLength = kLpcOrder + 1;
constexpr int kSubBlockSamples = 40;
// The two sub-blocks that hold the start state.
constexpr int kStateSamples = 80;
constexpr int kMaxFrameSamples = 240;
constexpr int kMaxSubBlocks = 6;
constexpr int kMaxCodebookSubBlocks = 4;
constexpr int kMaxStateShortSamples = 58;
constexpr int kStages = 3;
constexpr int kCodebookMemory = 147;
constexpr int kMaxLsfVectors = 2;
constexpr int kLsfSplits = 3;
constexpr int kMaxFrameBytes = 50;

struct FrameShape {
  int frame_ms;
  int frame_samples;
  int sub_blocks;
  // The 40-sample sub-blocks coded with the adaptive codebook (all but the start state's two).
  int codebook_sub_blocks;
  // LSF vectors coded per frame.
  int lsf_vectors;
  int frame_bytes;
  // The scalar-coded part of the start state; the rest of its 80 samples is codebook-coded.
  int state_short_samples;
  const BitAllocation *bits;
  // Sub-blocks the decoder's synthesis lags behind its excitation (the enhancer's look-ahead).
  int synthesis_delay_sub_blocks;
};

constexpr FrameShape k20MsShape = {20, 160, 4, 2, 1, 38, 57, &kBitAllocation20Ms, 1};
constexpr FrameShape k30MsShape = {30, 240, 6, 4, 2, 50, 58, &kBitAllocation30Ms, 2};

// The shape of a frame of `bytes` bytes, or null.
inline const FrameShape *ShapeOfFrameBytes(int bytes) {
  if (bytes == k20MsShape.frame_bytes)
    return &k20MsShape;
  if (bytes == k30MsShape.frame_bytes)
    return &k30MsShape;
  return nullptr;
}

} // namespace ilbc
} // namespace webrtc

#endif // AUDIO_CODECS_ILBC_FRAME_SHAPE_H_
