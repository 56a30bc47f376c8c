// Test doubles of the audio processing modules: a processing module that passes audio through
// and remembers its settings. Test thread, or the engine's threads under the test's eye.
#ifndef TESTING_FAKE_AUDIO_PROCESSING_H_
#define TESTING_FAKE_AUDIO_PROCESSING_H_

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "audio/processing/audio_processing.h"
#include "media/audio_frame.h"

namespace webrtc {
namespace test {

// Keeps the settings in public fields and applies no gain. A test steers the caller through
// `refuse_config` and `proposed_level`.
class FakeGainControl : public GainControl {
public:
  int Enable(bool enable) override {
    enabled = enable;
    return 0;
  }
  bool is_enabled() const override { return enabled; }
  int set_mode(Mode new_mode) override {
    mode_value = new_mode;
    return 0;
  }
  Mode mode() const override { return mode_value; }
  int set_config(int target, int gain, bool limiter_on) override {
    // Both ranges include their ends: target 0 to 31, gain 0 to 90. The check comes before the
    // assignments, so a refused call such as target 32 changes none of the three settings.
    if (refuse_config || target < 0 || target > 31 || gain < 0 || gain > 90)
      return -1;
    target_level = target;
    compression_gain = gain;
    limiter = limiter_on;
    return 0;
  }
  int target_level_dbfs() const override { return target_level; }
  int compression_gain_db() const override { return compression_gain; }
  bool is_limiter_enabled() const override { return limiter; }
  // Stores the level without a range check. `stream_analog_level` hands it back as long as
  // `proposed_level` is negative; a proposal of 0 counts and replaces it.
  int set_stream_analog_level(int level) override {
    analog_level = level;
    return 0;
  }
  // The level it was given, unless the test makes it propose another.
  int stream_analog_level() override { return proposed_level >= 0 ? proposed_level : analog_level; }
  int enable_digital_stage(bool enable) override {
    digital_stage = enable;
    return 0;
  }
  bool stream_is_saturated() const override { return false; }

  bool enabled = false, limiter = false, refuse_config = false, digital_stage = true;
  Mode mode_value = kAdaptiveAnalog;
  // -1 in `proposed_level` means no proposal.
  int target_level = 3, compression_gain = 9, analog_level = 0, proposed_level = -1;
};

// Remembers both arguments of the last `Enable`; `alternative_8k` is updated even when the filter
// is being switched off.
class FakeHighPassFilter : public HighPassFilter {
public:
  int Enable(bool enable, bool alternative) override {
    enabled = enable;
    alternative_8k = alternative;
    return 0;
  }
  bool enabled = false, alternative_8k = false;
};

// Holds the switch and the level independently: setting a level does not enable the module, and
// disabling it keeps the level.
class FakeNoiseSuppression : public NoiseSuppression {
public:
  int Enable(bool enable) override {
    enabled = enable;
    return 0;
  }
  bool is_enabled() const override { return enabled; }
  int set_level(Level new_level) override {
    level_value = new_level;
    return 0;
  }
  Level level() const override { return level_value; }
  bool enabled = false;
  Level level_value = kModerate;
};

// Metrics and delay metrics answer what the test stores, unless it makes them fail.
class FakeEchoCancellation : public EchoCancellation {
public:
  int Enable(bool enable) override {
    enabled = enable;
    return 0;
  }
  bool is_enabled() const override { return enabled; }
  int set_device_sample_rate_hz(int rate) override {
    device_rate = rate;
    return 0;
  }
  int enable_drift_compensation(bool enable) override {
    drift_compensation = enable;
    return 0;
  }
  int set_suppression_level(int level) override {
    suppression_level = level;
    return 0;
  }
  int enable_delay_adaptation(bool enable) override {
    delay_adaptation = enable;
    return 0;
  }
  int set_stream_drift_samples(int value) override {
    drift = value;
    return 0;
  }
  int enable_metrics(bool enable) override {
    // Refusal covers switching off as well as on and leaves the earlier setting.
    // `enable_delay_logging` obeys the same flag.
    if (refuse_metrics)
      return -1;
    // Counts each request to enable, even when metrics are already on, because a caller may enable
    // again to start them afresh. On, on, off, on gives 3.
    if (enable)
      ++metrics_restarts;
    metrics_on = enable;
    return 0;
  }
  bool are_metrics_enabled() const override { return metrics_on; }
  int enable_delay_logging(bool enable) override {
    if (refuse_metrics)
      return -1;
    delay_logging = enable;
    return 0;
  }
  bool is_delay_logging_enabled() const override { return delay_logging; }
  int GetMetrics(Metrics *out) override {
    // On failure the caller's structure is left untouched. Reading does not depend on
    // `metrics_on`, so a test can store values without enabling metrics first.
    if (fail_reading)
      return -1;
    *out = metrics;
    return 0;
  }
  int GetDelayMetrics(int *median, int *std) override {
    // Shares `fail_reading` with `GetMetrics`, so one flag makes both reads fail; neither output
    // is written then.
    if (fail_reading)
      return -1;
    *median = delay_median;
    *std = delay_std;
    return 0;
  }

  bool enabled = false, drift_compensation = true, delay_adaptation = false;
  // `refuse_metrics` fails the two enabling calls and `fail_reading` the two reading calls, so a
  // test can provoke either failure by itself.
  bool metrics_on = false, delay_logging = false, refuse_metrics = false, fail_reading = false;
  int device_rate = 0, suppression_level = 0, drift = 0, metrics_restarts = 0;
  int delay_median = 0, delay_std = 0;
  Metrics metrics;
};

// Routing mode and comfort noise are kept whether or not the module is enabled, starting as
// speakerphone with comfort noise on.
class FakeEchoControlMobile : public EchoControlMobile {
public:
  int Enable(bool enable) override {
    enabled = enable;
    return 0;
  }
  bool is_enabled() const override { return enabled; }
  int set_routing_mode(RoutingMode mode) override {
    routing = mode;
    return 0;
  }
  RoutingMode routing_mode() const override { return routing; }
  int enable_comfort_noise(bool enable) override {
    comfort_noise = enable;
    return 0;
  }
  bool is_comfort_noise_enabled() const override { return comfort_noise; }

  bool enabled = false, comfort_noise = true;
  RoutingMode routing = kSpeakerphone;
};

// Does no detection: `stream_has_voice` answers the value last stored, through the setter or
// directly in the field, whatever audio is processed.
class FakeVoiceDetection : public VoiceDetection {
public:
  int Enable(bool enable) override {
    enabled = enable;
    return 0;
  }
  bool is_enabled() const override { return enabled; }
  int set_likelihood(Likelihood value) override {
    likelihood_value = value;
    return 0;
  }
  Likelihood likelihood() const override { return likelihood_value; }
  bool stream_has_voice() const override { return has_voice; }
  int set_stream_has_voice(bool value) override {
    has_voice = value;
    return 0;
  }
  int set_frame_size_ms(int size) override {
    frame_size = size;
    return 0;
  }
  int frame_size_ms() const override { return frame_size; }

  bool enabled = false, has_voice = false;
  Likelihood likelihood_value = kLowLikelihood;
  int frame_size = 10;
};

// Unlike the other doubles here, its setters check their arguments and answer with a bool; a
// refused call keeps the previous value.
class FakeVoiceEffect : public AudioEffect {
public:
  int Enable(bool enable) override {
    enabled = enable;
    return 0;
  }
  bool is_enabled() const override { return enabled; }
  bool set_effect(int slot, int kind) override {
    // Slots 0, 1 and 2 are accepted. The slot itself is not stored, so `last_kind` is the latest
    // kind set in whichever slot.
    if (slot < 0 || slot > 2)
      return false;
    last_kind = kind;
    return true;
  }
  bool set_level(float value) override {
    // The lower bound is excluded and the upper one included, so 0.01f fails and 100.0f passes.
    // Writing the test as a negated range also refuses NaN, for which both comparisons are false.
    if (!(value > 0.01f && value <= 100.0f))
      return false;
    level = value;
    return true;
  }
  bool enabled = false;
  int last_kind = 0;
  float level = 1.0f;
};

// Owns one double of each sub-module and counts the frames it is given without changing them. Code
// under test reaches the doubles through the interface getters, while the test reads the same
// objects through the public members.
class FakeAudioProcessing : public AudioProcessing {
public:
  int Initialize() override { return 0; }
  int set_sample_rate_hz(int rate) override {
    rate_hz = rate;
    return 0;
  }
  int sample_rate_hz() const override { return rate_hz; }
  int set_num_channels(int input, int output) override {
    input_channels = input;
    output_channels = output;
    return 0;
  }
  int num_input_channels() const override { return input_channels; }
  int num_output_channels() const override { return output_channels; }
  int set_num_reverse_channels(int channels) override {
    // A refusal keeps the earlier channel count, so `num_reverse_channels` still reports what was
    // last accepted.
    if (refuse_reverse_channels)
      return -1;
    reverse_channels = channels;
    return 0;
  }
  int num_reverse_channels() const override { return reverse_channels; }
  int StartDebugRecording(const char *) override { return 0; }
  int StopDebugRecording() override { return 0; }
  int set_stream_delay_ms(int delay) override {
    delay_ms = delay;
    return 0;
  }
  int stream_delay_ms() const override { return delay_ms; }
  int set_delay_offset_ms(int offset) override {
    delay_offset = offset;
    return 0;
  }
  int delay_offset_ms() const override { return delay_offset; }
  int ProcessCaptureFrame(AudioFrame *) override {
    // The frame is not looked at, so the capture path gets its own audio back and even a null
    // pointer would be counted.
    ++processed;
    return 0;
  }
  int AnalyzeFarEndFrame(AudioFrame *frame) override {
    ++analysed;
    // Reads the frame, so unlike `ProcessCaptureFrame` this needs a valid pointer.
    last_reverse_rate = frame->sample_rate_hz_;
    return 0;
  }
  // The getters return pointers into this object: the caller must not delete them, and they are
  // valid only as long as it lives.
  GainControl *gain_control() const override { return &gain; }
  HighPassFilter *high_pass_filter() const override { return &high_pass; }
  NoiseSuppression *noise_suppression() const override { return &noise; }
  EchoCancellation *echo_cancellation() const override { return &echo; }
  VoiceDetection *voice_detection() const override { return &detection; }
  EchoControlMobile *echo_control_mobile() const override { return &mobile; }
  AudioEffect *voice_effect() const override { return &effect; }

  bool refuse_reverse_channels = false;
  int rate_hz = 16000, input_channels = 1, output_channels = 1;
  // `reverse_channels` starts at 0, unlike the input and output counts, so a test can tell whether
  // it was ever set to a real count.
  int processed = 0, analysed = 0, last_reverse_rate = 0, delay_ms = 0, reverse_channels = 0;
  int delay_offset = 0;
  // Mutable because the getters are const yet must hand out pointers through which settings can be
  // changed.
  mutable FakeGainControl gain;
  mutable FakeHighPassFilter high_pass;
  mutable FakeNoiseSuppression noise;
  mutable FakeEchoCancellation echo;
  mutable FakeVoiceDetection detection;
  mutable FakeVoiceEffect effect;
  mutable FakeEchoControlMobile mobile;
};

} // namespace test
} // namespace webrtc

#endif // TESTING_FAKE_AUDIO_PROCESSING_H_
