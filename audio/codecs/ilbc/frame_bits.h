// The coded values of one iLBC frame and their bit layout in the payload (RFC 3951 section 3.8):
// every value is split over the three sensitivity classes, its most significant bits in the
// lowest, and the classes follow one another. Plain functions; any thread.
#ifndef AUDIO_CODECS_ILBC_FRAME_BITS_H_
#define AUDIO_CODECS_ILBC_FRAME_BITS_H_

#include <cstdint>

#include "audio/codecs/ilbc/frame_shape.h"

namespace webrtc {
namespace ilbc {

struct FrameParameters {
  int lsf_index[kMaxLsfVectors * kLsfSplits] = {};
  // The first of the start state's two sub-blocks, counted from 1.
  int start = 0;
  // 1: the scalar-coded samples are the first of the 80, 0: the last.
  int state_first = 0;
  int scale_index = 0;
  int state_index[kMaxStateShortSamples] = {};
  // The codebook-coded rest of the start state's 80 samples.
  int extra_cb_index[kStages] = {};
  int extra_gain_index[kStages] = {};
  // The 40-sample sub-blocks in coding order (forward from the start state, then backward); the
  // first one's later stages as the payload carries them (see ExpandFirstBlockIndex).
  int cb_index[kMaxCodebookSubBlocks][kStages] = {};
  int gain_index[kMaxCodebookSubBlocks][kStages] = {};
  // The last bit: set, the frame is to be taken as lost.
  int empty_frame = 0;
};

// Writes the frame's shape.frame_bytes bytes. Each value must fit its bits.
void PackFrame(const FrameShape &shape, const FrameParameters &frame, uint8_t *payload);
// Reads shape.frame_bytes bytes; every value comes out within its bits.
FrameParameters UnpackFrame(const FrameShape &shape, const uint8_t *payload);

// The first codebook sub-block's second and third stages search a smaller codebook and carry
// 7 bits: the payload's index and the codebook's index of the same vector.
int ExpandFirstBlockIndex(int payload_index);
int CompactFirstBlockIndex(int codebook_index);

} // namespace ilbc
} // namespace webrtc

#endif // AUDIO_CODECS_ILBC_FRAME_BITS_H_
