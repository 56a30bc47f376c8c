/*
 * Keeps one HighPassFilterState per output channel as a component handle and filters the low bands
 * in place. Enable takes the module's lock, records the setting and passes to the base class,
 * which manages the filters through the overrides below.
 */
#include "audio/processing/high_pass_filter_impl.h"

#include "audio/processing/audio_buffer.h"
#include "audio/processing/audio_processing_impl.h"
#include "audio/processing/debug_record.h"
#include "audio/processing/high_pass_filter_state.h"
#include "base/critical_section_wrapper.h"

namespace webrtc {

// Destroy has to run here, because virtual calls made from the base destructor no longer reach
// this class's DestroyHandle.
HighPassFilterImpl::~HighPassFilterImpl() { Destroy(); }

int HighPassFilterImpl::Enable(bool enable, bool alternative_8k) {
  CriticalSectionScoped lock(module_->lock());
  // Stored before EnableComponent, so that filters initialised from there read the new choice.
  alternative_8k_ = alternative_8k;
  module_->WriteConfigureField(audioproc::Configure::kHighPassFilterEnabled, enable);
  return EnableComponent(enable);
}

int HighPassFilterImpl::ProcessCaptureAudio(AudioBuffer *audio) {
  if (!is_component_enabled())
    return 0;
  for (int channel = 0; channel < num_handles() && channel < audio->num_channels(); ++channel) {
    static_cast<HighPassFilterState *>(handle(channel))
        ->Process(audio->low_pass_split_data(channel), audio->samples_per_split_channel());
  }
  return 0;
}

void *HighPassFilterImpl::CreateHandle() const { return new HighPassFilterState; }

int HighPassFilterImpl::InitializeHandle(void *handle) const {
  static_cast<HighPassFilterState *>(handle)->Initialize(module_->split_sample_rate_hz(),
                                                         alternative_8k_);
  return 0;
}

// Nothing is left to configure, as InitializeHandle already picks the coefficients.
int HighPassFilterImpl::ConfigureHandle(void *) const { return 0; }

int HighPassFilterImpl::DestroyHandle(void *handle) const {
  delete static_cast<HighPassFilterState *>(handle);
  return 0;
}

int HighPassFilterImpl::NumHandlesRequired() const { return module_->num_output_channels(); }

int HighPassFilterImpl::GetHandleError(void *) const { return AudioProcessing::kUnspecifiedError; }

} // namespace webrtc
