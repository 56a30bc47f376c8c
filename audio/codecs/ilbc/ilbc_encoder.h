// The iLBC encoder (RFC 3951 section 3) in one frame mode: high-pass filter, LPC analysis and
// quantisation, the residual, the scalar-coded start state in its two most energetic
// sub-blocks, and the codebook search of every other segment. One instance codes one stream on
// one thread.
#ifndef AUDIO_CODECS_ILBC_ILBC_ENCODER_H_
#define AUDIO_CODECS_ILBC_ILBC_ENCODER_H_

#include <cstdint>

#include "audio/codecs/ilbc/codebook_search.h"
#include "audio/codecs/ilbc/frame_shape.h"
#include "audio/codecs/ilbc/lpc_analysis.h"
#include "audio/codecs/ilbc/signal_filters.h"

namespace webrtc {
namespace ilbc {

class IlbcEncoder {
public:
  IlbcEncoder();
  // A fresh encoder for frames of `shape`.
  void Init(const FrameShape &shape);
  const FrameShape &shape() const { return *shape_; }

  // shape().frame_samples samples into one frame of shape().frame_bytes bytes.
  void Encode(const int16_t *samples, uint8_t *payload);

private:
  const FrameShape *shape_ = &k30MsShape;
  HighPassFilter input_filter_;
  LpcAnalysis analysis_;
  float previous_lsf_[kLpcOrder] = {};
  float previous_quantized_lsf_[kLpcOrder] = {};
  float analysis_memory_[kLpcOrder] = {};
  CodebookSearch search_;
};

} // namespace ilbc
} // namespace webrtc

#endif // AUDIO_CODECS_ILBC_ILBC_ENCODER_H_
