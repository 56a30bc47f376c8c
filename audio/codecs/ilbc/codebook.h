// The adaptive codebook of one codebook-coded segment (RFC 3951 sections 3.6.3 and 4.4): vectors
// cut from the codebook memory (the excitation coded so far), a second section of the same
// vectors through the expansion filter, and for 40-sample targets 20 vectors per section made
// by repeating the last 20 to 39 samples. Also the gains of the three stages and the
// decoder's construction of a segment. Used on the codec's thread.
#ifndef AUDIO_CODECS_ILBC_CODEBOOK_H_
#define AUDIO_CODECS_ILBC_CODEBOOK_H_

#include "audio/codecs/ilbc/frame_shape.h"

namespace webrtc {
namespace ilbc {

class Codebook {
public:
  // `memory` holds `memory_length` samples, the newest last; it must outlive the codebook.
  Codebook(const float *memory, int memory_length, int length);

  // Vectors in each of the two sections.
  int section_size() const { return section_size_; }
  // The `length` samples of vector `index`; zeros (and false) for an index the codebook lacks.
  bool Vector(int index, float *out);

private:
  const float *FilteredMemory();

  const float *memory_;
  int memory_length_;
  int length_;
  int section_size_;
  // Plain cuts of the memory; the section's later vectors are the repeating ones.
  int plain_vectors_;
  float filtered_[kCodebookMemory];
  bool filtered_ready_ = false;
};

// The three stages' gains: the first from its 5-bit level, each later one scaled by the one
// before it (at least 0.1).
void DecodeGains(const int *gain_index, float *gains);

// Quantises a stage's gain with the table of that stage under `scale` (1 for the first); returns
// the index and sets *quantized.
int QuantizeGain(int stage, float gain, float scale, float *quantized);

// The decoder's segment: the three stages' vectors weighted by their gains.
void ConstructSegment(const int *index, const int *gain_index, const float *memory,
                      int memory_length, int length, float *out);

} // namespace ilbc
} // namespace webrtc

#endif // AUDIO_CODECS_ILBC_CODEBOOK_H_
