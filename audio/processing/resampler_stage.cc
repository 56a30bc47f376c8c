/*
 * Wraps the signal-processing library's functions as ResamplerStage objects, each holding the
 * filter state its function needs between calls. The two factories look the functions up and
 * return null when one is absent. Callers size the output buffer with OutputCount before calling
 * Run, which does no checks of its own.
 */
#include "audio/processing/resampler_stage.h"

#include <vector>

namespace webrtc {
namespace {

class HalfBandStage : public ResamplerStage {
public:
  HalfBandStage(HalfBandFunction filter, HalfBandDirection direction)
      : filter_(filter), direction_(direction) {}

  int OutputCount(int length) const override {
    if (length < 0)
      return -1;
    // Going down, an odd length is rounded down: 161 gives 80.
    return direction_ == HalfBandDirection::kUp ? 2 * length : length / 2;
  }
  void Run(const int16_t *in, int length, int16_t *out) override {
    filter_(in, static_cast<size_t>(length), out, state_);
  }

private:
  const HalfBandFunction filter_;
  const HalfBandDirection direction_;
  // Filter memory, zero at first, which Run hands to each call so that a stream cut into buffers
  // is filtered as one signal.
  int32_t state_[kHalfBandStateWords] = {};
};

class LibraryBlockStage : public ResamplerStage {
public:
  LibraryBlockStage(BlockResampleFunction resample, BlockResetFunction reset,
                    const FixedBlockStageInfo &info)
      : resample_(resample), info_(info), state_(static_cast<size_t>(info.state_words)),
        scratch_(static_cast<size_t>(info.scratch_words)) {
    // The library's own reset puts the state in its starting form before the first block.
    reset(state_.data());
  }

  int OutputCount(int length) const override {
    if (length < 0 || length % info_.input_samples != 0)
      return -1;
    return length / info_.input_samples * info_.output_samples;
  }
  void Run(const int16_t *in, int length, int16_t *out) override {
    // Relies on a length that OutputCount accepts: a partial last block would be read as a full
    // one.
    for (int done = 0; done < length; done += info_.input_samples) {
      resample_(in + done, out, state_.data(), scratch_.data());
      out += info_.output_samples;
    }
  }

private:
  const BlockResampleFunction resample_;
  const FixedBlockStageInfo info_;
  std::vector<int32_t> state_;
  // Working memory of one block, kept so that converting allocates nothing.
  std::vector<int32_t> scratch_;
};

} // namespace

std::unique_ptr<ResamplerStage> MakeHalfBandStage(HalfBandDirection direction) {
  const HalfBandFunction filter = direction == HalfBandDirection::kUp
                                      ? SignalProcessingLibrary::UpsampleBy2()
                                      : SignalProcessingLibrary::DownsampleBy2();
  if (filter == nullptr)
    return nullptr;
  return std::make_unique<HalfBandStage>(filter, direction);
}

std::unique_ptr<ResamplerStage> MakeFixedBlockStage(FixedBlockStage stage) {
  const BlockResampleFunction resample = SignalProcessingLibrary::Resample(stage);
  const BlockResetFunction reset = SignalProcessingLibrary::ResetResample(stage);
  // Both functions are needed, since the stage's constructor calls reset at once.
  if (resample == nullptr || reset == nullptr)
    return nullptr;
  return std::make_unique<LibraryBlockStage>(resample, reset,
                                             SignalProcessingLibrary::StageInfo(stage));
}

} // namespace webrtc
