/*
 * Runs one noise-suppression core per output channel as the component's handles. The setters take
 * the module's lock, record the value and pass it on through the base class; each capture block is
 * then converted to float bands, analysed, suppressed and written back.
 */
#include "audio/processing/noise_suppression_impl.h"

#include "audio/processing/audio_buffer.h"
#include "audio/processing/audio_processing_impl.h"
#include "audio/processing/debug_record.h"
#include "audio/processing/float_bands.h"
#include "audio/processing/noise_suppression_core.h"
#include "base/critical_section_wrapper.h"

namespace webrtc {

NoiseSuppressionImpl::~NoiseSuppressionImpl() { Destroy(); }

int NoiseSuppressionImpl::Enable(bool enable) {
  CriticalSectionScoped lock(module_->lock());
  module_->WriteConfigureField(audioproc::Configure::kNoiseSuppressionEnabled, enable);
  return EnableComponent(enable);
}

int NoiseSuppressionImpl::set_level(Level level) {
  CriticalSectionScoped lock(module_->lock());
  // Recorded before the range check, so a refused level shows up in the recording too.
  module_->WriteConfigureField(audioproc::Configure::kNoiseSuppressionLevel, level);
  if (level < kLow || level > kVeryHigh)
    return AudioProcessing::kBadParameterError;
  level_ = level;
  // Passes the new level on to the cores through ConfigureHandle, with no need to enable again.
  return Configure();
}

int NoiseSuppressionImpl::ProcessCaptureAudio(AudioBuffer *audio) {
  if (!is_component_enabled())
    return AudioProcessing::kNoError;
  const NoiseSuppressionCore &core = *NoiseSuppressionCore::Get();
  for (int i = 0; i < num_handles(); ++i) {
    FloatBands bands(audio, i);
    // Analysis must see the low band before suppression, and `process` writes its output to the
    // same FloatBands object.
    core.analyze(handle(i), bands.bands()[0]);
    core.process(handle(i), bands.bands(), bands.num_bands(), bands.mutable_bands());
    bands.WriteBack();
  }
  return AudioProcessing::kNoError;
}

void *NoiseSuppressionImpl::CreateHandle() const {
  const NoiseSuppressionCore *core = NoiseSuppressionCore::Get();
  // Null tells the caller that no core could be loaded. The other overrides skip this test because
  // they are given a handle made here.
  return core != nullptr ? core->create() : nullptr;
}

int NoiseSuppressionImpl::InitializeHandle(void *handle) const {
  // Takes the full rate and not the split rate, since `process` receives all the bands.
  return NoiseSuppressionCore::Get()->init(handle,
                                           static_cast<uint32_t>(module_->sample_rate_hz()));
}

// The core's policies 0..3 are the levels' over-drive and denoise bounds.
int NoiseSuppressionImpl::ConfigureHandle(void *handle) const {
  return NoiseSuppressionCore::Get()->set_policy(handle, level_);
}

int NoiseSuppressionImpl::DestroyHandle(void *handle) const {
  NoiseSuppressionCore::Get()->free(handle);
  return 0;
}

int NoiseSuppressionImpl::NumHandlesRequired() const { return module_->num_output_channels(); }

int NoiseSuppressionImpl::GetHandleError(void *) const {
  return AudioProcessing::kUnspecifiedError;
}

} // namespace webrtc
