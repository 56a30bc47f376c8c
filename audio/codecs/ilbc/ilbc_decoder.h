// The iLBC decoder (RFC 3951 section 4) in one frame mode, with its enhancer and packet-loss
// concealment: a frame's LSFs, start state and codebook segments give its excitation, which is
// enhanced and synthesised one (20 ms) or two (30 ms) sub-blocks late, then high-pass filtered.
// One instance decodes one stream on one thread.
#ifndef AUDIO_CODECS_ILBC_ILBC_DECODER_H_
#define AUDIO_CODECS_ILBC_ILBC_DECODER_H_

#include <cstdint>

#include "audio/codecs/ilbc/enhancer.h"
#include "audio/codecs/ilbc/frame_shape.h"
#include "audio/codecs/ilbc/loss_concealment.h"
#include "audio/codecs/ilbc/signal_filters.h"

namespace webrtc {
namespace ilbc {

class IlbcDecoder {
public:
  IlbcDecoder();
  // A fresh decoder for frames of `shape`; without the enhancer its output is not delayed.
  void Init(const FrameShape &shape, bool enhance = true);
  const FrameShape &shape() const { return *shape_; }
  bool enhancing() const { return enhance_; }

  // One frame of shape().frame_bytes bytes into shape().frame_samples samples. A frame marked
  // empty, or whose start state lies outside it, is concealed.
  void Decode(const uint8_t *payload, int16_t *samples);
  // shape().frame_samples samples in place of a lost frame.
  void Conceal(int16_t *samples);
  // Drops the enhancer's history, for a loss that someone else conceals.
  void ForgetEnhancerHistory() { enhancer_.Reset(); }

private:
  void Synthesize(const float *excitation, const float *filters, bool concealed, int16_t *samples);

  const FrameShape *shape_ = &k30MsShape;
  bool enhance_ = true;
  float previous_lsf_[kLpcOrder] = {};
  float synthesis_memory_[kLpcOrder] = {};
  // The last frame's synthesis filters, for the sub-blocks the enhancer's delay carries over.
  float previous_filters_[kMaxSubBlocks * kLpcLength] = {};
  Enhancer enhancer_;
  LossConcealment concealment_;
  HighPassFilter output_filter_;
  int last_lag_ = 0;
  bool previous_concealed_ = false;
};

} // namespace ilbc
} // namespace webrtc

#endif // AUDIO_CODECS_ILBC_ILBC_DECODER_H_
