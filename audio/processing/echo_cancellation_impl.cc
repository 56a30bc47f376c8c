/*
 * Runs the library's echo canceller on each audio block, with one core handle for every pair of
 * output channel and far-end channel. ProcessRenderAudio buffers the far end in all handles, and
 * ProcessCaptureAudio then cancels against it; both walk the pairs in the same order, so a running
 * index finds the same handle in each. Setters store a value under the module's lock and call
 * Configure or Initialize, while the private overrides at the end translate the stored settings
 * into core calls. The stream delay and, with drift compensation, the drift have to be supplied
 * again for each capture block.
 */
#include "audio/processing/echo_cancellation_impl.h"

#include <algorithm>

#include "audio/processing/audio_buffer.h"
#include "audio/processing/audio_processing_impl.h"
#include "audio/processing/debug_record.h"
#include "audio/processing/echo_canceller_core.h"
#include "audio/processing/float_bands.h"
#include "base/critical_section_wrapper.h"

namespace webrtc {

// The core is null when the library or one of its routines is missing. CreateHandle checks for
// that; the other overrides use the core directly and so rely on a handle having been created.
EchoCancellationImpl::EchoCancellationImpl(const AudioProcessingImpl *module)
    : module_(module), core_(EchoCancellerCore::Get()) {}

// Destroy is called here because the DestroyHandle override can no longer be reached once the base
// class destructor runs.
EchoCancellationImpl::~EchoCancellationImpl() { Destroy(); }

int EchoCancellationImpl::Enable(bool enable) {
  CriticalSectionScoped lock(module_->lock());
  module_->WriteConfigureField(audioproc::Configure::kEchoCancellationEnabled, enable);
  // Only switching on is checked, so switching off works whatever the mobile control's state. The
  // mobile control makes the mirrored check in its own Enable.
  if (enable && module_->echo_control_mobile()->is_enabled())
    return AudioProcessing::kBadParameterError;
  return EnableComponent(enable);
}

int EchoCancellationImpl::enable_drift_compensation(bool enable) {
  CriticalSectionScoped lock(module_->lock());
  module_->WriteConfigureField(audioproc::Configure::kDriftCompensationEnabled, enable);
  drift_compensation_ = enable;
  return Configure();
}

int EchoCancellationImpl::set_device_sample_rate_hz(int rate) {
  CriticalSectionScoped lock(module_->lock());
  if (rate < 8000 || rate > 96000)
    return AudioProcessing::kBadParameterError;
  device_sample_rate_hz_ = rate;
  // The device rate reaches a core only through InitializeHandle, so Configure would not be
  // enough. This also drops a drift that was already set for the next block.
  return Initialize();
}

int EchoCancellationImpl::set_stream_drift_samples(int drift) {
  was_stream_drift_set_ = true;
  stream_drift_samples_ = drift;
  return AudioProcessing::kNoError;
}

int EchoCancellationImpl::set_suppression_level(int level) {
  CriticalSectionScoped lock(module_->lock());
  module_->WriteConfigureField(audioproc::Configure::kEchoSuppressionLevel, level);
  // The range is checked before the store, so a refused level leaves the old one in force.
  if (level < 0 || level > 2)
    return AudioProcessing::kBadParameterError;
  suppression_level_ = level;
  return Configure();
}

int EchoCancellationImpl::enable_metrics(bool enable) {
  CriticalSectionScoped lock(module_->lock());
  metrics_ = enable;
  return Configure();
}

int EchoCancellationImpl::GetMetrics(Metrics *metrics) {
  CriticalSectionScoped lock(module_->lock());
  if (metrics == nullptr)
    return AudioProcessing::kNullPointerError;
  if (!is_component_enabled() || !metrics_)
    return AudioProcessing::kNotEnabledError;
  *metrics = Metrics();
  AecCoreMetrics core_metrics{};
  // Only the first handle is asked, so the figures describe output channel 0 against far-end
  // channel 0. The caller's record was reset above and holds default values if this fails.
  if (core_->get_metrics(handle(0), &core_metrics) != 0)
    return GetHandleError(handle(0));
  // The order must match the core's levels array: rerl, erl, erle, a_nlp.
  Statistic *statistics[] = {&metrics->residual_echo_return_loss, &metrics->echo_return_loss,
                             &metrics->echo_return_loss_enhancement, &metrics->a_nlp};
  for (int i = 0; i < 4; ++i) {
    const AecCoreLevel &level = core_metrics.levels[i];
    *statistics[i] = {level.instant, level.average, level.max, level.min};
  }
  return AudioProcessing::kNoError;
}

int EchoCancellationImpl::enable_delay_logging(bool enable) {
  CriticalSectionScoped lock(module_->lock());
  delay_logging_ = enable;
  return Configure();
}

int EchoCancellationImpl::GetDelayMetrics(int *median, int *std) {
  CriticalSectionScoped lock(module_->lock());
  if (median == nullptr || std == nullptr)
    return AudioProcessing::kNullPointerError;
  if (!is_component_enabled() || !delay_logging_)
    return AudioProcessing::kNotEnabledError;
  // Storage for the core's fourth argument; the value is not passed on.
  float fraction_poor_delays = 0;
  if (core_->get_delay_metrics(handle(0), median, std, &fraction_poor_delays) != 0)
    return GetHandleError(handle(0));
  return AudioProcessing::kNoError;
}

int EchoCancellationImpl::enable_delay_adaptation(bool enable) {
  CriticalSectionScoped lock(module_->lock());
  module_->WriteConfigureField(audioproc::Configure::kDelayAdaptationEnabled, enable);
  delay_adaptation_ = enable;
  return Configure();
}

int EchoCancellationImpl::Initialize() {
  // A drift set before the restart must not count for the first block after it.
  was_stream_drift_set_ = false;
  return ProcessingComponent::Initialize();
}

int EchoCancellationImpl::ProcessRenderAudio(AudioBuffer *audio) {
  if (!is_component_enabled())
    return AudioProcessing::kNoError;
  const int reverse_channels = module_->num_reverse_channels();
  // The core takes floats; the copy below converts each int16 sample without scaling it.
  float farend[AudioBuffer::kMaxSplitSamples];
  int index = 0;
  // Each far-end channel is buffered once per output channel, as every pair has its own core. With
  // 2 outputs and 2 far-end channels, far-end channel 0 goes to handles 0 and 2, channel 1 to
  // handles 1 and 3.
  for (int capture = 0; capture < module_->num_output_channels(); ++capture) {
    for (int reverse = 0; reverse < reverse_channels; ++reverse, ++index) {
      const int16_t *low = audio->low_pass_split_data(reverse);
      std::copy(low, low + audio->samples_per_split_channel(), farend);
      if (core_->buffer_farend(handle(index), farend, audio->samples_per_split_channel()) != 0)
        return GetHandleError(handle(index));
    }
  }
  return AudioProcessing::kNoError;
}

int EchoCancellationImpl::ProcessCaptureAudio(AudioBuffer *audio) {
  if (!is_component_enabled())
    return AudioProcessing::kNoError;
  // A missing drift matters only while compensation is on; otherwise the last stored value is
  // passed along.
  if (!module_->was_stream_delay_set() || (drift_compensation_ && !was_stream_drift_set_))
    return AudioProcessing::kStreamParameterNotSetError;
  stream_has_echo_ = false;
  const int reverse_channels = module_->num_reverse_channels();
  int index = 0;
  for (int capture = 0; capture < audio->num_channels(); ++capture) {
    // One set of float bands serves all far-end channels of this capture channel and is written
    // back once, after the last core has run.
    FloatBands bands(audio, capture);
    for (int reverse = 0; reverse < reverse_channels; ++reverse, ++index) {
      void *canceller = handle(index);
      if (core_->process(canceller, bands.bands(), bands.num_bands(), bands.mutable_bands(),
                         audio->samples_per_split_channel(),
                         static_cast<int16_t>(module_->stream_delay_ms()),
                         stream_drift_samples_) != 0) {
        // A bad-parameter warning lets the block go on. Other errors return at once, before this
        // channel's WriteBack.
        const int error = GetHandleError(canceller);
        if (error != AudioProcessing::kBadStreamParameterWarning)
          return error;
      }
      int status = 0;
      if (core_->get_echo_status(canceller, &status) != 0)
        return GetHandleError(canceller);
      // One core reporting echo is enough to mark the whole block.
      stream_has_echo_ = stream_has_echo_ || status == 1;
    }
    bands.WriteBack();
  }
  // The drift is used up by this block and must be set again before the next one.
  was_stream_drift_set_ = false;
  return AudioProcessing::kNoError;
}

void *EchoCancellationImpl::CreateHandle() const {
  return core_ != nullptr ? core_->create() : nullptr;
}

int EchoCancellationImpl::InitializeHandle(void *handle) const {
  // The core gets the module's full rate here, although the process calls count samples per split
  // band.
  return core_->init(handle, module_->sample_rate_hz(), device_sample_rate_hz_);
}

int EchoCancellationImpl::ConfigureHandle(void *handle) const {
  // The two bool switches before the last become 0 or 1 in the core's int16 fields.
  const AecCoreConfig config = {static_cast<int16_t>(suppression_level_), drift_compensation_,
                                metrics_, delay_logging_};
  // The library keeps the delay-agnostic switch outside the configuration record.
  core_->enable_delay_agnostic(core_->aec_core(handle), delay_adaptation_);
  return core_->set_config(handle, config);
}

int EchoCancellationImpl::DestroyHandle(void *handle) const {
  core_->free(handle);
  return 0;
}

int EchoCancellationImpl::NumHandlesRequired() const {
  return module_->num_output_channels() * module_->num_reverse_channels();
}

// ProcessCaptureAudio depends on the warning keeping a code of its own. Codes without a case, such
// as kAecNullPointer, end as kUnspecifiedError.
int EchoCancellationImpl::GetHandleError(void *handle) const {
  switch (core_->get_error_code(handle)) {
  case kAecUnsupportedFunction:
    return AudioProcessing::kUnsupportedFunctionError;
  case kAecBadParameter:
    return AudioProcessing::kBadParameterError;
  case kAecBadParameterWarning:
    return AudioProcessing::kBadStreamParameterWarning;
  default:
    return AudioProcessing::kUnspecifiedError;
  }
}

} // namespace webrtc
