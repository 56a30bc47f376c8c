/*
 * Runs the library's mobile echo control on the low band of each block, with one core handle for
 * every pair of output channel and far-end channel. ProcessRenderAudio buffers the far end and
 * ProcessCaptureAudio then cancels in place, both walking the pairs in the same order so that the
 * index finds the same handle. An echo path given by the caller is kept here and loaded into the
 * handles whenever they are initialised. Setters and the echo path calls take the module's lock;
 * the two processing methods do not take it themselves.
 */
#include "audio/processing/echo_control_mobile_impl.h"

#include <algorithm>
#include <cstring>

#include "audio/processing/audio_buffer.h"
#include "audio/processing/audio_processing_impl.h"
#include "audio/processing/debug_record.h"
#include "audio/processing/mobile_echo_core.h"
#include "base/critical_section_wrapper.h"

namespace webrtc {

EchoControlMobileImpl::EchoControlMobileImpl(const AudioProcessingImpl *module)
    : module_(module), core_(MobileEchoCore::Get()) {}

// Called here while the DestroyHandle override can still be reached.
EchoControlMobileImpl::~EchoControlMobileImpl() { Destroy(); }

// Gives 0 when the library is not available, which both echo path calls rely on to refuse any
// size.
size_t EchoControlMobileImpl::echo_path_size_bytes() {
  const MobileEchoCore *core = MobileEchoCore::Get();
  return core != nullptr ? core->echo_path_size_bytes() : 0;
}

int EchoControlMobileImpl::Enable(bool enable) {
  CriticalSectionScoped lock(module_->lock());
  module_->WriteConfigureField(audioproc::Configure::kEchoControlMobileEnabled, enable);
  // Only switching on is checked, so the control can be switched off at any time.
  if (enable && module_->echo_cancellation()->is_enabled())
    return AudioProcessing::kBadParameterError;
  return EnableComponent(enable);
}

int EchoControlMobileImpl::set_routing_mode(RoutingMode mode) {
  CriticalSectionScoped lock(module_->lock());
  module_->WriteConfigureField(audioproc::Configure::kEchoControlMobileRoutingMode, mode);
  // The check relies on the modes being ordered from quietest to loudest. It comes after the
  // recording, so a refused mode is recorded as well.
  if (mode < kQuietEarpieceOrHeadset || mode > kLoudSpeakerphone)
    return AudioProcessing::kBadParameterError;
  routing_mode_ = mode;
  return Configure();
}

int EchoControlMobileImpl::enable_comfort_noise(bool enable) {
  CriticalSectionScoped lock(module_->lock());
  module_->WriteConfigureField(audioproc::Configure::kEchoControlMobileComfortNoiseEnabled, enable);
  comfort_noise_ = enable;
  return Configure();
}

int EchoControlMobileImpl::SetEchoPath(const void *path, size_t bytes) {
  CriticalSectionScoped lock(module_->lock());
  if (path == nullptr)
    return AudioProcessing::kNullPointerError;
  // The test for 0 matters without a library: the expected size is then 0 too, and an empty path
  // would otherwise pass.
  if (bytes == 0 || bytes != echo_path_size_bytes())
    return AudioProcessing::kBadParameterError;
  // Allocated once and reused, as only the core's own size gets this far.
  if (!external_echo_path_)
    external_echo_path_ = std::make_unique<unsigned char[]>(bytes);
  std::memcpy(external_echo_path_.get(), path, bytes);
  // The path is loaded in InitializeHandle, so storing it is not enough. The stored copy is loaded
  // again at every later initialisation.
  return Initialize();
}

int EchoControlMobileImpl::GetEchoPath(void *path, size_t bytes) const {
  CriticalSectionScoped lock(module_->lock());
  if (path == nullptr)
    return AudioProcessing::kNullPointerError;
  if (bytes == 0 || bytes != echo_path_size_bytes())
    return AudioProcessing::kBadParameterError;
  if (!is_component_enabled())
    return AudioProcessing::kNotEnabledError;
  // Reads the path now held by the first handle, not the copy stored by SetEchoPath.
  if (core_->get_echo_path(handle(0), path, bytes) != 0)
    return GetHandleError(handle(0));
  return AudioProcessing::kNoError;
}

int EchoControlMobileImpl::ProcessRenderAudio(AudioBuffer *audio) {
  if (!is_component_enabled())
    return AudioProcessing::kNoError;
  const int reverse_channels = module_->num_reverse_channels();
  int index = 0;
  for (int capture = 0; capture < module_->num_output_channels(); ++capture) {
    for (int reverse = 0; reverse < reverse_channels; ++reverse, ++index) {
      // This core takes int16 samples, so the band is passed without conversion. Every output
      // channel has its own cores, so with 2 outputs each far-end channel is buffered twice.
      if (core_->buffer_farend(handle(index), audio->low_pass_split_data(reverse),
                               audio->samples_per_split_channel()) != 0)
        return GetHandleError(handle(index));
    }
  }
  return AudioProcessing::kNoError;
}

int EchoControlMobileImpl::ProcessCaptureAudio(AudioBuffer *audio) {
  if (!is_component_enabled())
    return AudioProcessing::kNoError;
  // The delay is the only per-block parameter here; there is no drift.
  if (!module_->was_stream_delay_set())
    return AudioProcessing::kStreamParameterNotSetError;
  const int samples = audio->samples_per_split_channel();
  const int reverse_channels = module_->num_reverse_channels();
  int index = 0;
  for (int capture = 0; capture < audio->num_channels(); ++capture) {
    int16_t *low = audio->low_pass_split_data(capture);
    // With noise suppression on, the core hears the band before suppression as the noisy input.
    const int16_t *reference = audio->low_pass_reference(capture);
    // Without a reference the low band itself is the noisy input, and the core gets null for the
    // clean one.
    const int16_t *noisy_source = reference != nullptr ? reference : low;
    // Copies, as the core writes its output over the low band.
    int16_t noisy[AudioBuffer::kMaxSplitSamples];
    int16_t clean[AudioBuffer::kMaxSplitSamples];
    // With several far-end channels the cores run one after another on the same band. Both copies
    // are made anew each time, so the second core starts from the first one's output; with a
    // reference, only the clean input changes and the noisy one stays as it was.
    for (int reverse = 0; reverse < reverse_channels; ++reverse, ++index) {
      std::copy(noisy_source, noisy_source + samples, noisy);
      std::copy(low, low + samples, clean);
      void *control = handle(index);
      // The core works on the low band only; the high band passes unchanged.
      if (core_->process(control, noisy, reference != nullptr ? clean : nullptr, low, samples,
                         static_cast<int16_t>(module_->stream_delay_ms())) != 0) {
        // A bad-parameter warning lets the remaining cores run, while other errors end the block
        // at once.
        const int error = GetHandleError(control);
        if (error != AudioProcessing::kBadStreamParameterWarning)
          return error;
      }
    }
  }
  return AudioProcessing::kNoError;
}

void *EchoControlMobileImpl::CreateHandle() const {
  // Null without a library, so no handle exists for the other overrides to work on.
  return core_ != nullptr ? core_->create() : nullptr;
}

int EchoControlMobileImpl::InitializeHandle(void *handle) const {
  // The core runs on the low band, so a 32 kHz module starts it at the 16 kHz band rate.
  if (core_->init(handle, module_->split_sample_rate_hz()) != 0)
    return -1;
  // Comes after init, and is skipped until SetEchoPath has stored a path.
  if (external_echo_path_ &&
      core_->init_echo_path(handle, external_echo_path_.get(), echo_path_size_bytes()) != 0)
    return -1;
  return 0;
}

int EchoControlMobileImpl::ConfigureHandle(void *handle) const {
  // The comfort noise switch becomes 0 or 1 in the core's record.
  const AecmCoreConfig config = {comfort_noise_, static_cast<int16_t>(routing_mode_)};
  return core_->set_config(handle, config);
}

int EchoControlMobileImpl::DestroyHandle(void *handle) const {
  core_->free(handle);
  return 0;
}

int EchoControlMobileImpl::NumHandlesRequired() const {
  // With 2 output and 2 far-end channels this gives 4, matching the index range of the processing
  // loops.
  return module_->num_output_channels() * module_->num_reverse_channels();
}

// ProcessCaptureAudio depends on the warning keeping a code of its own. Codes without a case
// become kUnspecifiedError.
int EchoControlMobileImpl::GetHandleError(void *handle) const {
  switch (core_->get_error_code(handle)) {
  case kAecmUnsupportedFunction:
    return AudioProcessing::kUnsupportedFunctionError;
  case kAecmNullPointer:
    return AudioProcessing::kNullPointerError;
  case kAecmBadParameter:
    return AudioProcessing::kBadParameterError;
  case kAecmBadParameterWarning:
    return AudioProcessing::kBadStreamParameterWarning;
  default:
    return AudioProcessing::kUnspecifiedError;
  }
}

} // namespace webrtc
