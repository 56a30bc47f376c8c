/*
 * Runs one gain-control core per output channel. The cores share the same far-end signal; on the
 * capture side AnalyzeCaptureAudio feeds them the microphone bands and ProcessCaptureAudio applies
 * the gain and updates the levels. capture_levels_ links these steps with one level per core,
 * while analog_capture_level_ is the single level exchanged with the caller. In adaptive analog
 * mode that level must be set before each processed block.
 */
#include "audio/processing/gain_control_impl.h"

#include <algorithm>

#include "audio/processing/audio_buffer.h"
#include "audio/processing/audio_processing_impl.h"
#include "audio/processing/debug_record.h"
#include "audio/processing/gain_control_core.h"
#include "base/critical_section_wrapper.h"

namespace webrtc {
namespace {

// Also the top of the range given to the core at init, so the levels accepted from the caller and
// the core's range stay in step.
constexpr int kMaxAnalogLevel = 255;
constexpr int kStartAnalogLevel = 127;

GainControlCoreMode CoreMode(GainControl::Mode mode) {
  switch (mode) {
  case GainControl::kAdaptiveAnalog:
    return GainControlCoreMode::kAdaptiveAnalog;
  case GainControl::kAdaptiveDigital:
    return GainControlCoreMode::kAdaptiveDigital;
  case GainControl::kFixedDigital:
    break;
  }
  return GainControlCoreMode::kFixedDigital;
}

// One channel's bands as the core takes them.
struct ChannelBands {
  // Points into the buffer without copying, so a core that writes to these bands changes the block
  // itself.
  ChannelBands(AudioBuffer *audio, int channel)
      : bands{audio->low_pass_split_data(channel), audio->high_pass_split_data(channel)},
        count(audio->is_split() ? 2 : 1), samples(audio->samples_per_split_channel()) {}
  int16_t *bands[2];
  size_t count;
  size_t samples;
};

} // namespace

// Must happen here: once the base destructor runs, virtual calls no longer reach this class's
// DestroyHandle.
GainControlImpl::~GainControlImpl() { Destroy(); }

int GainControlImpl::Enable(bool enable) {
  CriticalSectionScoped lock(module_->lock());
  module_->WriteConfigureField(audioproc::Configure::kGainControlEnabled, enable);
  return EnableComponent(enable);
}

int GainControlImpl::set_mode(Mode mode) {
  CriticalSectionScoped lock(module_->lock());
  module_->WriteConfigureField(audioproc::Configure::kGainControlMode, mode);
  if (mode != kAdaptiveAnalog && mode != kAdaptiveDigital && mode != kFixedDigital)
    return AudioProcessing::kBadParameterError;
  mode_ = mode;
  // A core is given its mode only at init, so a change needs Initialize, which also puts the
  // levels of an enabled component back to 127.
  return Initialize();
}

int GainControlImpl::set_config(int target_level_dbfs, int compression_gain_db, bool limiter) {
  CriticalSectionScoped lock(module_->lock());
  module_->WriteGainControlConfig(target_level_dbfs, compression_gain_db, limiter);
  if (target_level_dbfs < 0 || target_level_dbfs > 31 || compression_gain_db < 0 ||
      compression_gain_db > 90)
    return AudioProcessing::kBadParameterError;
  target_level_dbfs_ = target_level_dbfs;
  compression_gain_db_ = compression_gain_db;
  limiter_ = limiter;
  return Configure();
}

int GainControlImpl::set_stream_analog_level(int level) {
  CriticalSectionScoped lock(module_->lock());
  module_->WriteConfigureField(audioproc::Configure::kGainControlStreamAnalogLevel, level);
  was_analog_level_set_ = true;
  if (level < 0 || level > kMaxAnalogLevel)
    return AudioProcessing::kBadParameterError;
  // An unchanged level keeps the separate channel levels: 100 and 120 average to 110, so 110
  // coming back leaves both alone, while 90 overwrites both.
  if (mode_ == kAdaptiveAnalog && level != analog_capture_level_)
    std::fill(capture_levels_.begin(), capture_levels_.end(), level);
  analog_capture_level_ = level;
  return AudioProcessing::kNoError;
}

int GainControlImpl::enable_digital_stage(bool enable) {
  // Set without the lock; ProcessCaptureAudio reads it once per block, so the channels of a block
  // agree.
  digital_stage_.store(enable, std::memory_order_relaxed);
  return AudioProcessing::kNoError;
}

int GainControlImpl::Initialize() {
  if (is_component_enabled()) {
    was_analog_level_set_ = false;
    analog_capture_level_ = kStartAnalogLevel;
    // Processing indexes this by handle, so it needs an entry for each one before a block runs.
    capture_levels_.assign(NumHandlesRequired(), kStartAnalogLevel);
  }
  return ProcessingComponent::Initialize();
}

int GainControlImpl::ProcessRenderAudio(AudioBuffer *audio) {
  if (!is_component_enabled())
    return AudioProcessing::kNoError;
  const GainControlCore &core = *GainControlCore::Get();
  const int16_t *far_end = audio->mixed_low_pass_data();
  for (int i = 0; i < num_handles(); ++i)
    if (core.add_farend(handle(i), far_end, audio->samples_per_split_channel()) != 0)
      return AudioProcessing::kUnspecifiedError;
  return AudioProcessing::kNoError;
}

int GainControlImpl::AnalyzeCaptureAudio(AudioBuffer *audio) {
  if (!is_component_enabled() || mode_ == kFixedDigital)
    return AudioProcessing::kNoError;
  const GainControlCore &core = *GainControlCore::Get();
  for (int i = 0; i < num_handles(); ++i) {
    ChannelBands channel(audio, i);
    // The level virtual_mic answers is stored here and becomes the input level of process in
    // ProcessCaptureAudio; adaptive analog mode uses the caller's level or the last result
    // instead.
    if (mode_ == kAdaptiveDigital &&
        core.virtual_mic(handle(i), channel.bands, channel.count, channel.samples,
                         capture_levels_[i], &capture_levels_[i]) != 0)
      return AudioProcessing::kUnspecifiedError;
    if (core.add_mic(handle(i), channel.bands, channel.count, channel.samples) != 0)
      return AudioProcessing::kUnspecifiedError;
  }
  return AudioProcessing::kNoError;
}

int GainControlImpl::ProcessCaptureAudio(AudioBuffer *audio) {
  if (!is_component_enabled())
    return AudioProcessing::kNoError;
  // Returns before any state changes, so the block can be tried again once the level is set.
  if (mode_ == kAdaptiveAnalog && !was_analog_level_set_)
    return AudioProcessing::kStreamParameterNotSetError;
  const GainControlCore &core = *GainControlCore::Get();
  const int16_t has_echo = module_->stream_has_echo() ? 1 : 0;
  const bool digital_stage = digital_stage_.load(std::memory_order_relaxed);
  stream_is_saturated_ = false;
  for (int i = 0; i < num_handles(); ++i) {
    ChannelBands channel(audio, i);
    // The core's gain stage and level update are one call: without the digital stage its
    // output goes to scratch bands and the block keeps its samples.
    int16_t scratch[2][AudioBuffer::kMaxSplitSamples];
    int16_t *scratch_bands[2] = {scratch[0], scratch[1]};
    int16_t *const *out = digital_stage ? channel.bands : scratch_bands;
    int32_t new_level = capture_levels_[i];
    uint8_t saturation_warning = 0;
    if (core.process(handle(i), channel.bands, channel.count, channel.samples, out,
                     capture_levels_[i], &new_level, has_echo, &saturation_warning) != 0)
      return AudioProcessing::kUnspecifiedError;
    capture_levels_[i] = new_level;
    if (saturation_warning == 1)
      stream_is_saturated_ = true;
  }
  // The caller has one level to set, so the channels are averaged and the fraction dropped: 100
  // and 121 give 110. The handle count check prevents a division by zero.
  if (mode_ == kAdaptiveAnalog && num_handles() > 0) {
    long long sum = 0;
    for (int i = 0; i < num_handles(); ++i)
      sum += capture_levels_[i];
    analog_capture_level_ = static_cast<int>(sum / num_handles());
  }
  // The next block needs its own call to set_stream_analog_level, even for the same value.
  was_analog_level_set_ = false;
  return AudioProcessing::kNoError;
}

void *GainControlImpl::CreateHandle() const {
  // The one place that checks for a missing core; the other methods dereference Get(), so a null
  // handle must keep the component from running.
  const GainControlCore *core = GainControlCore::Get();
  return core != nullptr ? core->create() : nullptr;
}

int GainControlImpl::InitializeHandle(void *handle) const {
  return GainControlCore::Get()->init(handle, 0, kMaxAnalogLevel,
                                      static_cast<int16_t>(CoreMode(mode_)),
                                      static_cast<uint32_t>(module_->sample_rate_hz()));
}

int GainControlImpl::ConfigureHandle(void *handle) const {
  // The casts lose nothing within the limits set_config enforces, 31 and 90.
  const GainControlCoreConfig config = {static_cast<int16_t>(target_level_dbfs_),
                                        static_cast<int16_t>(compression_gain_db_),
                                        static_cast<uint8_t>(limiter_ ? 1 : 0)};
  return GainControlCore::Get()->set_config(handle, config);
}

int GainControlImpl::DestroyHandle(void *handle) const {
  GainControlCore::Get()->free(handle);
  return 0;
}

int GainControlImpl::NumHandlesRequired() const { return module_->num_output_channels(); }

int GainControlImpl::GetHandleError(void *) const { return AudioProcessing::kUnspecifiedError; }

} // namespace webrtc
