// One stage of the resampler's chain: a half-band filter of the signal-processing library, one
// of its fixed-block fractional resamplers, or our 11:12 / 12:11 block stage. Each keeps its own
// filter state across calls; used by its resampler's thread.
#ifndef AUDIO_PROCESSING_RESAMPLER_STAGE_H_
#define AUDIO_PROCESSING_RESAMPLER_STAGE_H_

#include <cstdint>
#include <memory>

#include "audio/processing/signal_processing_library.h"

namespace webrtc {

class ResamplerStage {
public:
  virtual ~ResamplerStage() = default;
  // The output count for `length` input samples, or -1 when the stage cannot take that many.
  virtual int OutputCount(int length) const = 0;
  // Converts `length` samples that OutputCount accepted.
  virtual void Run(const int16_t *in, int length, int16_t *out) = 0;
};

enum class HalfBandDirection { kUp, kDown };

// Each null when the library is missing.
std::unique_ptr<ResamplerStage> MakeHalfBandStage(HalfBandDirection direction);
std::unique_ptr<ResamplerStage> MakeFixedBlockStage(FixedBlockStage stage);

} // namespace webrtc

#endif // AUDIO_PROCESSING_RESAMPLER_STAGE_H_
