// The encoder's three-stage codebook search for one segment (RFC 3951 sections 3.6.2 to 3.7):
// memory and target through the perceptual weighting filter, at each stage the vector with the
// best gain-shape match and its quantised gain, then the first gain raised while the coded
// energy stays below the target's. Holds its scratch vectors; one per encoder, on its thread.
#ifndef AUDIO_CODECS_ILBC_CODEBOOK_SEARCH_H_
#define AUDIO_CODECS_ILBC_CODEBOOK_SEARCH_H_

#include "audio/codecs/ilbc/frame_shape.h"

namespace webrtc {
namespace ilbc {

class CodebookSearch {
public:
  // `target` and `memory` in the segment's coding direction; `weight` the weighting filter of
  // the segment's sub-block; `block` as in CodedSegment. Writes the codebook's indices (before
  // the payload's compaction of the first sub-block) and the gain indices.
  void Search(const float *target, const float *memory, int memory_length, int length,
              const float *weight, int block, int *index, int *gain_index);

private:
  static constexpr int kMaxCandidates =
      2 * (kCodebookMemory - kSubBlockSamples + 1 + kSubBlockSamples / 2);
  struct Candidate {
    int index;
    // Position in its section; plain cuts are searched below the stage's range.
    int position;
    float energy;
    float vector[kSubBlockSamples];
  };
  // The segment's searched vectors, made once for all three stages.
  Candidate candidates_[kMaxCandidates];
};

} // namespace ilbc
} // namespace webrtc

#endif // AUDIO_CODECS_ILBC_CODEBOOK_SEARCH_H_
