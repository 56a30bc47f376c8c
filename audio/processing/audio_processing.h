// The audio processing module as the voice engine uses it: near-end processing of captured
// frames, analysis of the playout as far-end signal, and the limiter of the conference mix.
// Each component guards itself; a module is driven from one audio thread at a time.
#ifndef AUDIO_PROCESSING_AUDIO_PROCESSING_H_
#define AUDIO_PROCESSING_AUDIO_PROCESSING_H_

#include <memory>

namespace webrtc {

class AudioFrame;

class GainControl {
public:
  enum Mode { kAdaptiveAnalog = 0, kAdaptiveDigital = 1, kFixedDigital = 2 };

  virtual int Enable(bool enable) = 0;
  virtual bool is_enabled() const = 0;
  virtual int set_mode(Mode mode) = 0;
  virtual Mode mode() const = 0;
  // Target level 0..31 dBOv, compression gain 0..90 dB and the limiter, set together; an
  // invalid value is refused and changes nothing.
  virtual int set_config(int target_level_dbfs, int compression_gain_db, bool limiter) = 0;
  virtual int target_level_dbfs() const = 0;
  virtual int compression_gain_db() const = 0;
  virtual bool is_limiter_enabled() const = 0;
  virtual int set_stream_analog_level(int level) = 0;
  virtual int stream_analog_level() = 0;
  // On (the default) while fewer than two participants take part in the call.
  virtual int enable_digital_stage(bool enable) = 0;
  // Whether the last captured block saturated.
  virtual bool stream_is_saturated() const = 0;

protected:
  virtual ~GainControl() = default;
};

class HighPassFilter {
public:
  // `alternative_8k` picks the alternative 8 kHz response (a channel's receive path uses it,
  // the capture path does not).
  virtual int Enable(bool enable, bool alternative_8k) = 0;

protected:
  virtual ~HighPassFilter() = default;
};

class NoiseSuppression {
public:
  enum Level { kLow = 0, kModerate = 1, kHigh = 2, kVeryHigh = 3 };

  virtual int Enable(bool enable) = 0;
  virtual bool is_enabled() const = 0;
  virtual int set_level(Level level) = 0;
  virtual Level level() const = 0;

protected:
  virtual ~NoiseSuppression() = default;
};

class EchoCancellation {
public:
  virtual int Enable(bool enable) = 0;
  virtual bool is_enabled() const = 0;
  virtual int set_device_sample_rate_hz(int rate) = 0;
  virtual int enable_drift_compensation(bool enable) = 0;
  // 1 moderate, 2 high.
  virtual int set_suppression_level(int level) = 0;
  virtual int enable_delay_adaptation(bool enable) = 0;
  virtual int set_stream_drift_samples(int drift) = 0;
  // Switching the metrics on restarts them.
  virtual int enable_metrics(bool enable) = 0;
  virtual bool are_metrics_enabled() const = 0;
  virtual int enable_delay_logging(bool enable) = 0;
  virtual bool is_delay_logging_enabled() const = 0;

  // One measure in dB.
  struct Statistic {
    int instant = 0;
    int average = 0;
    int maximum = 0;
    int minimum = 0;
  };
  struct Metrics {
    Statistic residual_echo_return_loss;
    Statistic echo_return_loss;
    Statistic echo_return_loss_enhancement;
    Statistic a_nlp;
  };
  // Non-zero when no metrics can be read.
  virtual int GetMetrics(Metrics *metrics) = 0;
  virtual int GetDelayMetrics(int *median, int *std) = 0;

protected:
  virtual ~EchoCancellation() = default;
};

class EchoControlMobile {
public:
  enum RoutingMode {
    kQuietEarpieceOrHeadset = 0,
    kEarpiece = 1,
    kLoudEarpiece = 2,
    kSpeakerphone = 3,
    kLoudSpeakerphone = 4
  };

  virtual int Enable(bool enable) = 0;
  virtual bool is_enabled() const = 0;
  virtual int set_routing_mode(RoutingMode mode) = 0;
  virtual RoutingMode routing_mode() const = 0;
  virtual int enable_comfort_noise(bool enable) = 0;
  virtual bool is_comfort_noise_enabled() const = 0;

protected:
  virtual ~EchoControlMobile() = default;
};

class VoiceDetection {
public:
  enum Likelihood {
    kVeryLowLikelihood = 0,
    kLowLikelihood = 1,
    kModerateLikelihood = 2,
    kHighLikelihood = 3
  };

  virtual int Enable(bool enable) = 0;
  virtual bool is_enabled() const = 0;
  virtual int set_likelihood(Likelihood likelihood) = 0;
  virtual Likelihood likelihood() const = 0;
  // The decision on the last captured block.
  virtual bool stream_has_voice() const = 0;
  // The caller's own decision, used for the next captured block instead of the detector's.
  virtual int set_stream_has_voice(bool has_voice) = 0;
  // 10, 20 or 30.
  virtual int set_frame_size_ms(int size) = 0;
  virtual int frame_size_ms() const = 0;

protected:
  virtual ~VoiceDetection() = default;
};

// Up to three voice effects run one after the other on the captured voice, with a pitch factor.
// The setters store without the module's lock and may be called from any thread.
class AudioEffect {
public:
  virtual int Enable(bool enable) = 0;
  virtual bool is_enabled() const = 0;
  // False for a slot outside 0..2; the kind is not checked (unknown kinds do nothing).
  virtual bool set_effect(int slot, int kind) = 0;
  // The pitch factor (1 leaves the pitch alone, 2 raises it an octave): false unless
  // 0.01 < level <= 100.
  virtual bool set_level(float level) = 0;

protected:
  virtual ~AudioEffect() = default;
};

class AudioProcessing {
public:
  // Results of the module's operations.
  enum Error {
    kNoError = 0,
    kUnspecifiedError = -1,
    kCreationFailedError = -2,
    kUnsupportedFunctionError = -4,
    kNullPointerError = -5,
    kBadParameterError = -6,
    kBadSampleRateError = -7,
    kBadDataLengthError = -8,
    kBadNumberChannelsError = -9,
    kFileError = -10,
    kStreamParameterNotSetError = -11,
    kNotEnabledError = -12,
    // A warning: the value was stored clamped, processing goes on.
    kBadStreamParameterWarning = -13,
  };

  // An initialised module (16 kHz mono), or null when it cannot be built.
  static std::unique_ptr<AudioProcessing> Create(int id);

  virtual ~AudioProcessing() = default;
  virtual int Initialize() = 0;
  virtual int set_sample_rate_hz(int rate) = 0;
  virtual int sample_rate_hz() const = 0;
  virtual int set_num_channels(int input_channels, int output_channels) = 0;
  virtual int num_input_channels() const = 0;
  virtual int num_output_channels() const = 0;
  virtual int set_num_reverse_channels(int channels) = 0;
  virtual int num_reverse_channels() const = 0;
  virtual int StartDebugRecording(const char *file_name) = 0;
  virtual int StopDebugRecording() = 0;
  // The delay of the coming captured block; the offset is added and the total held to 0..500
  // (-13 when clamped).
  virtual int set_stream_delay_ms(int delay_ms) = 0;
  virtual int stream_delay_ms() const = 0;
  virtual int set_delay_offset_ms(int offset_ms) = 0;
  virtual int delay_offset_ms() const = 0;
  virtual int ProcessCaptureFrame(AudioFrame *frame) = 0;
  virtual int AnalyzeFarEndFrame(AudioFrame *frame) = 0;
  // A component this build cannot offer is null.
  virtual GainControl *gain_control() const = 0;
  virtual HighPassFilter *high_pass_filter() const = 0;
  virtual NoiseSuppression *noise_suppression() const = 0;
  virtual EchoCancellation *echo_cancellation() const = 0;
  virtual EchoControlMobile *echo_control_mobile() const = 0;
  virtual VoiceDetection *voice_detection() const = 0;
  virtual AudioEffect *voice_effect() const = 0;
};

} // namespace webrtc

#endif // AUDIO_PROCESSING_AUDIO_PROCESSING_H_
