// The resampler's 11:12 and 12:11 stages (44 to 48 kHz and back), which the signal-processing
// library lacks: a polyphase windowed-sinc filter over blocks of 440 or 480 samples that keeps
// the tail of the previous block as its state. Used by its resampler's thread.
#ifndef AUDIO_PROCESSING_RATIONAL_BLOCK_STAGE_H_
#define AUDIO_PROCESSING_RATIONAL_BLOCK_STAGE_H_

#include <memory>
#include <vector>

#include "audio/processing/resampler_stage.h"

namespace webrtc {

class RationalBlockStage : public ResamplerStage {
public:
  // Half the filter length in input samples; the stage delays by as many.
  static constexpr int kHalfTaps = 48;

  // 440 in, 480 out.
  static std::unique_ptr<RationalBlockStage> Make440To480();
  // 480 in, 440 out.
  static std::unique_ptr<RationalBlockStage> Make480To440();

  int OutputCount(int length) const override;
  void Run(const int16_t *in, int length, int16_t *out) override;

private:
  // Output rate / input rate = up / down; `cutoff` in cycles per input sample.
  RationalBlockStage(int up, int down, int block_in, double cutoff);

  const int up_;
  const int down_;
  const int block_in_;
  const int block_out_;
  // up_ phases of 2 * kHalfTaps taps each.
  std::vector<float> taps_;
  // The last 2 * kHalfTaps inputs, then room for one block.
  std::vector<float> history_;
};

} // namespace webrtc

#endif // AUDIO_PROCESSING_RATIONAL_BLOCK_STAGE_H_
