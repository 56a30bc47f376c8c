#include "audio/processing/voice_detection_impl.h"

#include <algorithm>

#include "audio/processing/audio_buffer.h"
#include "audio/processing/audio_processing_impl.h"
#include "audio/processing/voice_activity_core.h"
#include "base/critical_section_wrapper.h"
#include "media/audio_frame.h"

namespace webrtc {

VoiceDetectionImpl::~VoiceDetectionImpl() { Destroy(); }

int VoiceDetectionImpl::Enable(bool enable) {
  CriticalSectionScoped lock(module_->lock());
  return EnableComponent(enable);
}

int VoiceDetectionImpl::set_likelihood(Likelihood likelihood) {
  if (likelihood < kVeryLowLikelihood || likelihood > kHighLikelihood)
    return AudioProcessing::kBadParameterError;
  CriticalSectionScoped lock(module_->lock());
  likelihood_ = likelihood;
  return Configure();
}

int VoiceDetectionImpl::set_stream_has_voice(bool has_voice) {
  stream_has_voice_.store(has_voice);
  using_external_vad_.store(true);
  return AudioProcessing::kNoError;
}

int VoiceDetectionImpl::set_frame_size_ms(int size) {
  if (size != 10 && size != 20 && size != 30)
    return AudioProcessing::kBadParameterError;
  CriticalSectionScoped lock(module_->lock());
  frame_size_ms_ = size;
  return Initialize();
}

int VoiceDetectionImpl::Initialize() {
  if (is_component_enabled()) {
    using_external_vad_.store(false);
    frame_size_samples_ = module_->split_sample_rate_hz() / 1000 * frame_size_ms_;
    gathered_samples_ = 0;
  }
  return ProcessingComponent::Initialize();
}

int VoiceDetectionImpl::ProcessCaptureAudio(AudioBuffer *audio) {
  if (!is_component_enabled())
    return AudioProcessing::kNoError;
  if (using_external_vad_.exchange(false)) {
    gathered_samples_ = 0; // frames hold contiguous blocks only
    return AudioProcessing::kNoError;
  }

  const int16_t *low_band = audio->mixed_low_pass_data();
  const int samples = audio->samples_per_split_channel();
  if (gathered_samples_ + samples > frame_size_samples_)
    gathered_samples_ = 0; // never past the frame buffer
  std::copy(low_band, low_band + samples, frame_ + gathered_samples_);
  gathered_samples_ += samples;
  if (gathered_samples_ == frame_size_samples_) {
    gathered_samples_ = 0;
    const int decision = VoiceActivityCore::Get()->process(
        handle(0), module_->split_sample_rate_hz(), frame_, frame_size_samples_);
    if (decision != 0 && decision != 1)
      return AudioProcessing::kUnspecifiedError;
    stream_has_voice_.store(decision == 1);
  }
  audio->set_activity(stream_has_voice_.load() ? AudioFrame::kVadActive : AudioFrame::kVadPassive);
  return AudioProcessing::kNoError;
}

void *VoiceDetectionImpl::CreateHandle() const {
  const VoiceActivityCore *core = VoiceActivityCore::Get();
  return core != nullptr ? core->create() : nullptr;
}

int VoiceDetectionImpl::InitializeHandle(void *handle) const {
  return VoiceActivityCore::Get()->init(handle);
}

// Higher likelihood asks for less evidence: the core's least aggressive mode.
int VoiceDetectionImpl::ConfigureHandle(void *handle) const {
  return VoiceActivityCore::Get()->set_mode(handle, kHighLikelihood - likelihood_);
}

int VoiceDetectionImpl::DestroyHandle(void *handle) const {
  VoiceActivityCore::Get()->free(handle);
  return 0;
}

int VoiceDetectionImpl::GetHandleError(void *) const { return AudioProcessing::kUnspecifiedError; }

} // namespace webrtc
