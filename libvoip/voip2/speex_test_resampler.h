// A real resampler for the tests, over speexdsp. Test thread only.
#ifndef LIBVOIP_VOIP2_SPEEX_TEST_RESAMPLER_H_
#define LIBVOIP_VOIP2_SPEEX_TEST_RESAMPLER_H_

#include <speex/speex_resampler.h>

#include <memory>

#include "audio/processing/resampler.h"

namespace voip2 {

// Owns one mono speex state, replaced when a rate changes. Push fails until ResetIfNeeded has
// succeeded.
class SpeexTestResampler : public webrtc::Resampler {
public:
  ~SpeexTestResampler() override { Destroy(); }

  int ResetIfNeeded(int in_rate, int out_rate, webrtc::ResamplerType /*type*/) override {
    // Keeping the state for unchanged rates preserves the filter's history, so consecutive blocks
    // join without a break.
    if (state_ && in_rate == in_rate_ && out_rate == out_rate_)
      return 0;
    Destroy();
    if (in_rate <= 0 || out_rate <= 0)
      return -1;
    int error = 0;
    state_ = speex_resampler_init(1, in_rate, out_rate, 5, &error);
    if (!state_ || error != RESAMPLER_ERR_SUCCESS)
      return -1;
    // Drops the filter's start-up zeros, so the first output already carries signal and tests can
    // measure it.
    speex_resampler_skip_zeros(state_);
    in_rate_ = in_rate;
    out_rate_ = out_rate;
    return 0;
  }

  int Push(const int16_t *samples, int length, int16_t *out, int max_length,
           int &out_length) override {
    if (!state_ || length < 0 || max_length < 0)
      return -1;
    // speex overwrites both lengths: `produced` goes in as the room in `out` and comes back as the
    // number of samples written.
    spx_uint32_t in_length = length, produced = max_length;
    speex_resampler_process_int(state_, 0, samples, &in_length, out, &produced);
    out_length = static_cast<int>(produced);
    return 0;
  }

  static std::unique_ptr<webrtc::Resampler> Create() {
    return std::make_unique<SpeexTestResampler>();
  }

private:
  void Destroy() {
    if (state_)
      speex_resampler_destroy(state_);
    // Cleared so that a failed reset cannot leave a dangling pointer for Push or the destructor.
    state_ = nullptr;
  }

  SpeexResamplerState *state_ = nullptr;
  int in_rate_ = 0;
  int out_rate_ = 0;
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_SPEEX_TEST_RESAMPLER_H_
