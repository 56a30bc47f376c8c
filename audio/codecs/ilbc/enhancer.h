// The decoder's enhancer (RFC 3951 section 4.6): it keeps the last 640 excitation samples and
// rebuilds each 80-sample block from the pitch-synchronous blocks three periods before and
// after it, with the change kept below 5% of the block's energy. Its output lags its input by
// the look-ahead it needs: 40 samples in 20 ms frames, 80 in 30 ms frames. One instance per
// decoder, on its thread.
#ifndef AUDIO_CODECS_ILBC_ENHANCER_H_
#define AUDIO_CODECS_ILBC_ENHANCER_H_

#include "audio/codecs/ilbc/frame_shape.h"

namespace webrtc {
namespace ilbc {

class Enhancer {
public:
  static constexpr int kBlockSamples = 80;
  static constexpr int kBlocks = 8;
  static constexpr int kBufferSamples = kBlocks * kBlockSamples;

  // An empty history.
  void Reset();
  // Takes a frame's excitation and writes as many enhanced samples, delayed as above. After a
  // concealed frame the concealment's look-ahead is first blended into the new frame's
  // backward prediction. Returns the pitch lag estimated for the newest block, in samples.
  int Process(const FrameShape &shape, const float *excitation, bool after_concealment, float *out);

private:
  // The pitch lag of each of the newest blocks, from a 2:1 down-sampled copy.
  void EstimatePitch(const FrameShape &shape);
  // Replaces the samples just before the new frame by a blend with the new frame's start
  // shifted back by one period; the period it used.
  int BlendConcealedLookAhead(const FrameShape &shape, const float *excitation);
  void EnhanceBlock(int block_start, float *out) const;

  float buffer_[kBufferSamples] = {};
  // Pitch period of each block of the buffer, in samples.
  float periods_[kBlocks] = {};
};

} // namespace ilbc
} // namespace webrtc

#endif // AUDIO_CODECS_ILBC_ENHANCER_H_
