// The encoder's LPC analysis (RFC 3951 sections 3.2.1 to 3.2.3 and 3.2.7): windowed
// autocorrelation over the look-back and the new block, the lag window, Levinson-Durbin,
// bandwidth expansion and the conversion to LSFs, once (20 ms) or twice (30 ms) per frame.
// Keeps the look-back samples; one instance per encoder, on its thread.
#ifndef AUDIO_CODECS_ILBC_LPC_ANALYSIS_H_
#define AUDIO_CODECS_ILBC_LPC_ANALYSIS_H_

#include "audio/codecs/ilbc/frame_shape.h"

namespace webrtc {
namespace ilbc {

class LpcAnalysis {
public:
  static constexpr int kLookBack = 60;

  void Reset();
  // `block` holds shape.frame_samples samples; writes shape.lsf_vectors LSF vectors.
  void Analyze(const FrameShape &shape, const float *block, float *lsf);

private:
  // Look-back and newest block, the block right-aligned.
  float buffer_[kLookBack + kMaxFrameSamples] = {};
  // The LSFs of the last analysis (at first the mean), for a window whose roots cannot be found.
  float last_lsf_[kLpcOrder] = {};
};

// a[0..order] from autocorrelation r[0..order]; a zero r[0] gives the identity filter.
void LevinsonDurbin(const float *r, float *a);

} // namespace ilbc
} // namespace webrtc

#endif // AUDIO_CODECS_ILBC_LPC_ANALYSIS_H_
