#include "audio/processing/bare_voice_cores.h"

#include <algorithm>
#include <cmath>

#include "audio/processing/noise_suppression_core.h"
#include "audio/processing/voice_activity_core.h"

namespace webrtc {
namespace test {
namespace {

constexpr int kMaxBlock = 160;

} // namespace

BareVoiceCores::BareVoiceCores(int rate, const Setup &setup)
    : rate_(rate), samples_(rate / 100), setup_(setup), gain_core_(GainControlCore::Get()),
      noise_core_(NoiseSuppressionCore::Get()), voice_core_(VoiceActivityCore::Get()) {
  if (setup_.gain) {
    gain_ = gain_core_->create();
    gain_core_->init(gain_, 0, 255, static_cast<int16_t>(setup_.gain_mode), rate_);
    gain_core_->set_config(gain_, setup_.gain_config);
  }
  if (setup_.noise) {
    noise_ = noise_core_->create();
    noise_core_->init(noise_, rate_);
    noise_core_->set_policy(noise_, setup_.noise_policy);
  }
  if (setup_.voice) {
    voice_ = voice_core_->create();
    voice_core_->init(voice_);
    voice_core_->set_mode(voice_, setup_.voice_mode);
  }
}

BareVoiceCores::~BareVoiceCores() {
  if (gain_ != nullptr)
    gain_core_->free(gain_);
  if (noise_ != nullptr)
    noise_core_->free(noise_);
  if (voice_ != nullptr)
    voice_core_->free(voice_);
}

void BareVoiceCores::AnalyzeFarEnd(const int16_t *block) {
  if (gain_ != nullptr)
    gain_core_->add_farend(gain_, block, samples_);
}

void BareVoiceCores::ProcessCapture(int16_t *block) {
  int16_t *bands[1] = {block};
  if (gain_ != nullptr) {
    if (setup_.gain_mode == GainControlCoreMode::kAdaptiveDigital)
      gain_core_->virtual_mic(gain_, bands, 1, samples_, level_, &level_);
    if (setup_.gain_mode != GainControlCoreMode::kFixedDigital)
      gain_core_->add_mic(gain_, bands, 1, samples_);
  }
  if (noise_ != nullptr) {
    float samples[kMaxBlock];
    std::copy(block, block + samples_, samples);
    float *noise_bands[1] = {samples};
    noise_core_->analyze(noise_, samples);
    noise_core_->process(noise_, noise_bands, 1, noise_bands);
    for (int i = 0; i < samples_; ++i)
      block[i] = static_cast<int16_t>(std::lround(std::clamp(samples[i], -32768.0f, 32767.0f)));
  }
  if (voice_ != nullptr)
    has_voice_ = voice_core_->process(voice_, rate_, block, samples_) == 1;
  if (gain_ != nullptr) {
    uint8_t saturated = 0;
    gain_core_->process(gain_, bands, 1, samples_, bands, level_, &level_, 0, &saturated);
  }
}

} // namespace test
} // namespace webrtc
