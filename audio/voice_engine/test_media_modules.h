// Test doubles of the audio processing modules: a processing module that passes audio through
// and remembers its settings and a plain RMS estimator, made by one factory with the real
// resampler. Tests only.
#ifndef AUDIO_VOICE_ENGINE_TEST_MEDIA_MODULES_H_
#define AUDIO_VOICE_ENGINE_TEST_MEDIA_MODULES_H_

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "audio/voice_engine/media_module_factory.h"
#include "audio/voice_engine/test_rtp_rtcp.h"
#include "audio/voice_engine/voice_engine.h"
#include "media/audio_frame.h"

namespace webrtc {
namespace test {

// Stores what it is told and answers from the stored values; it never touches audio. The fields
// are public so that a test can read a setting directly or prepare an answer, such as a refusal
// through refuse_config.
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
    // Accepts target levels of 0..31 and gains of 0..90. The check comes before the stores, so a
    // refused call, such as one with a target of 32, leaves all three earlier values in place.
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
  int set_stream_analog_level(int level) override {
    // stream_analog_level hands this back as long as proposed_level is negative.
    analog_level = level;
    return 0;
  }
  // The level it was given, unless the test makes it propose another.
  int stream_analog_level() override { return proposed_level >= 0 ? proposed_level : analog_level; }
  int set_participant(bool single) override {
    single_participant = single;
    return 0;
  }

  bool enabled = false, limiter = false, refuse_config = false, single_participant = true;
  Mode mode_value = kAdaptiveAnalog;
  // Zero counts as a proposal, so -1 stands for none.
  int target_level = 3, compression_gain = 9, analog_level = 0, proposed_level = -1;
};

// Remembers the path of the last Enable call, whether that call switched the filter on or off;
// last_path stays -1 until the first one.
class FakeHighPassFilter : public HighPassFilter {
public:
  int Enable(bool enable, int path) override {
    enabled = enable;
    last_path = path;
    return 0;
  }
  bool enabled = false;
  int last_path = -1;
};

// Holds the switch and the level independently: set_level works while suppression is off and does
// not turn it on.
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
    // refuse_metrics makes both this and enable_delay_logging fail, before either changes its
    // state.
    if (refuse_metrics)
      return -1;
    // Counts each accepted call that enables metrics, also when they are already on, so a test can
    // tell a restart from a flag that merely stayed true.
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
    // A failed read leaves the caller's output as it was; GetDelayMetrics does the same.
    if (fail_reading)
      return -1;
    *out = metrics;
    return 0;
  }
  int GetDelayMetrics(int *median, int *std) override {
    if (fail_reading)
      return -1;
    *median = delay_median;
    *std = delay_std;
    return 0;
  }

  // drift_compensation starts true, so that a caller's switching it off shows.
  bool enabled = false, drift_compensation = true, delay_adaptation = false;
  bool metrics_on = false, delay_logging = false, refuse_metrics = false, fail_reading = false;
  int device_rate = 0, suppression_level = 0, drift = 0, metrics_restarts = 0;
  int delay_median = 0, delay_std = 0;
  Metrics metrics;
};

// Keeps the routing mode and comfort noise apart from the switch, so they can be set before the
// module is enabled. Comfort noise starts on, which makes a call that turns it off visible.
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

// Records the switch and the likelihood only; it makes no speech decision of its own.
class FakeVoiceDetection : public VoiceDetection {
public:
  int Enable(bool enable) override {
    enabled = enable;
    return 0;
  }
  bool is_enabled() const override { return enabled; }
  int set_likelihood(Likelihood value) override {
    likelihood = value;
    return 0;
  }

  bool enabled = false;
  Likelihood likelihood = kLowLikelihood;
};

// Checks the slot and the level rather than taking everything: a refused value returns false and
// keeps the earlier setting.
class FakeVoiceEffect : public AudioEffect {
public:
  int Enable(bool enable) override {
    enabled = enable;
    return 0;
  }
  bool is_enabled() const override { return enabled; }
  bool set_effect(int slot, int kind) override {
    // Slots 0, 1 and 2 share the one last_kind, so after several calls only the latest kind is
    // left.
    if (slot < 0 || slot > 2)
      return false;
    last_kind = kind;
    return true;
  }
  bool set_level(float value) override {
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too. 0.01f itself is refused, 100.0f accepted.
    if (!(value > 0.01f && value <= 100.0f))
      return false;
    level = value;
    return true;
  }
  bool enabled = false;
  int last_kind = 0;
  float level = 1.0f;
};

// Bundles the component fakes and counts the frames it sees without changing their samples.
// ProcessStream adds to processed and AnalyzeReverseStream to analysed, so a test can check that
// near-end and far-end audio each arrived.
class FakeAudioProcessing : public AudioProcessing {
public:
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
    // The refusal leaves reverse_channels at its earlier value. TestMediaModules can set the flag
    // at creation, before its caller has the module.
    if (refuse_reverse_channels)
      return -1;
    reverse_channels = channels;
    return 0;
  }
  int StartDebugRecording(const char *) override { return 0; }
  int StopDebugRecording() override { return 0; }
  int set_stream_delay_ms(int delay) override {
    delay_ms = delay;
    return 0;
  }
  int ProcessStream(AudioFrame *) override {
    ++processed;
    return 0;
  }
  int AnalyzeReverseStream(AudioFrame *frame) override {
    ++analysed;
    last_reverse_rate = frame->sample_rate_hz_;
    return 0;
  }
  GainControl *gain_control() const override { return &gain; }
  HighPassFilter *high_pass_filter() const override { return &high_pass; }
  NoiseSuppression *noise_suppression() const override { return &noise; }
  EchoCancellation *echo_cancellation() const override { return &echo; }
  VoiceDetection *voice_detection() const override { return &detection; }
  EchoControlMobile *echo_control_mobile() const override { return &mobile; }
  AudioEffect *voice_effect() const override { return &effect; }

  bool refuse_reverse_channels = false;
  int rate_hz = 16000, input_channels = 1, output_channels = 1;
  int processed = 0, analysed = 0, last_reverse_rate = 0, delay_ms = 0, reverse_channels = 0;
  // The accessors are const yet return non-const pointers, hence mutable. The components live
  // inside this object, so the pointers end with it.
  mutable FakeGainControl gain;
  mutable FakeHighPassFilter high_pass;
  mutable FakeNoiseSuppression noise;
  mutable FakeEchoCancellation echo;
  mutable FakeVoiceDetection detection;
  mutable FakeVoiceEffect effect;
  mutable FakeEchoControlMobile mobile;
};

// Plays back the 16-bit samples handed to it (as a decoder of L16 would), 10 ms at a time,
// converted to the asked rate; silence marked passive when nothing is left. Keeps every received
// payload with its header and arrival time.
class FakeDecodingModule : public AudioDecodingModule {
public:
  // Appends to the queue, but the rate holds for the whole queue: samples still waiting from an
  // earlier call are then played at the new rate.
  void Deliver(const int16_t *samples, int count, int rate) {
    std::lock_guard<std::mutex> lock(mutex_);
    rate_ = rate;
    pending_.insert(pending_.end(), samples, samples + count);
  }
  int32_t PullAudio10Ms(int frequency, AudioFrame &frame_out, uint32_t, int extra_delay_ms,
                        int *) override {
    AudioFrame *frame = &frame_out;
    std::lock_guard<std::mutex> lock(mutex_);
    // Recorded before the failure check, so a pull made to fail still shows the delay it was
    // given. Such a pull takes nothing from the queue.
    last_option_a = extra_delay_ms;
    if (fail)
      return -1;
    const int block = rate_ / 100;
    std::vector<int16_t> samples(static_cast<size_t>(block), 0);
    // Only a whole block is played. At 16000 Hz a block is 160 samples, so with 100 waiting the
    // pull gives silence and the 100 stay queued.
    const bool speech = pending_.size() >= samples.size();
    if (speech) {
      std::copy(pending_.begin(), pending_.begin() + block, samples.begin());
      pending_.erase(pending_.begin(), pending_.begin() + block);
    }
    // Describes 10 ms at the asked rate but passes no samples; the resampler fills data_ below.
    frame->UpdateFrame(-1, 0, frequency / 100, frequency, 0,
                       speech ? AudioFrame::kVadActive : AudioFrame::kVadPassive, 1);
    if (vad_override >= 0)
      frame->vad_activity_ = vad_override;
    int out = 0;
    resampler_.ResetIfNeeded(rate_, frequency, kResamplerSynchronous);
    resampler_.Push(samples.data(), block, frame->data_, AudioFrame::kMaxDataSizeSamples, out);
    frame->samples_per_channel_ = out;
    return 0;
  }
  int32_t IncomingPacket(const uint8_t *payload, int length, const WebRtcRTPHeader &header,
                         uint32_t arrival_ms) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // Copies the payload bytes, so the caller may reuse its buffer after the call.
    packets.push_back({std::vector<uint8_t>(payload, payload + length), header, arrival_ms});
    return 0;
  }
  void IncomingReport(const RtcpReceiveReport &) override { ++reports; }
  int32_t SetDecoderOption(int, int) override { return 0; }
  void SetSending(bool sending) override {
    // Counts calls, not changes of value: setting true twice adds two.
    ++sending_changes;
    this->sending = sending;
  }
  int32_t GetStatistics(JitterAndLostStatistics &jitter, AudioConcealmeantStatistics &) override {
    // Only the mean spread is filled in; the rest of both structures stays as the caller passed
    // it.
    jitter.mean_spread_ms = 40;
    return 0;
  }
  void SetPlayoutState(bool playing) override { this->playing = playing; }

  struct Packet {
    std::vector<uint8_t> payload;
    WebRtcRTPHeader header;
    uint32_t arrival_ms;
  };
  std::vector<Packet> packets;
  bool fail = false, sending = false, playing = true;
  // A vad_override of 0 or more replaces the activity of each pulled frame; -1 leaves the one
  // derived from the queue.
  int vad_override = -1, reports = 0, sending_changes = 0, last_option_a = 0;

private:
  // Guards the queue, its rate and the adding of packets, so that delivering and pulling may
  // happen on different threads.
  std::mutex mutex_;
  int rate_ = 16000;
  std::vector<int16_t> pending_;
  Resampler resampler_;
};

// An encoder whose payload is the frame's own samples (L16, network byte order as RFC 3551
// gives it), one frame a packet. The codec table is the real one.
class FakeCodingModule : public AudioCodingModule {
public:
  static CodecDescription Row(int pt, const char *name, int freq, int size, int channels,
                              int rate) {
    CodecDescription codec;
    codec.pltype = pt;
    // Copies at most one character less than plname holds, so a long name is cut and the last byte
    // keeps its initial value.
    std::strncpy(codec.plname, name, sizeof(codec.plname) - 1);
    codec.plfreq = freq;
    codec.pacsize = size;
    codec.channels = channels;
    codec.rate = rate;
    return codec;
  }
  int32_t ResetSender() override {
    ++resets;
    return 0;
  }
  int32_t SetREDPayloadType(uint8_t payload_type) override {
    red_payload_type = payload_type;
    return 0;
  }
  int32_t SetSendCodec(const CodecDescription &codec) override {
    // After a refusal the codec set earlier stays in use.
    if (refuse_codec)
      return -1;
    send_codec = codec;
    has_codec = true;
    return 0;
  }
  // Answers -1 until SetSendCodec has accepted a codec.
  int32_t SendSampleRate() const override { return has_codec ? send_codec.plfreq : -1; }
  int32_t EncodeAudioBlock(const AudioFrame &frame, uint32_t timestamp,
                           EncodedAudioFrame &encoded) override {
    if (fail_encode)
      return -1;
    // A 10 ms mono frame at 16000 Hz has 160 samples and gives 320 bytes; stereo gives 640.
    const size_t bytes = sizeof(int16_t) * frame.samples_per_channel_ * frame.num_channels_;
    encoded.frame_type = kAudioFrameSpeech;
    encoded.payload_type = send_codec.pltype;
    encoded.timestamp = timestamp;
    encoded.payload.resize(bytes);
    encoded.payload_length = static_cast<uint16_t>(bytes);
    for (size_t i = 0; i < bytes / 2; ++i) {
      // Going through the unsigned type keeps the bit pattern, so -2 becomes 0xFFFE and goes out
      // as 0xFF, 0xFE.
      const auto sample = static_cast<uint16_t>(frame.data_[i]);
      encoded.payload[2 * i] = static_cast<uint8_t>(sample >> 8);
      encoded.payload[2 * i + 1] = static_cast<uint8_t>(sample);
    }
    ++encoded_frames;
    return static_cast<int32_t>(bytes);
  }
  int32_t SetRedundancy(bool enable, uint32_t) override {
    last_redundancy = enable;
    // Goes up on every call, also when the setting stays the same.
    ++redundancy_calls;
    return 0;
  }
  int32_t OnLossReport(uint32_t fraction_lost, uint32_t, uint32_t) override {
    last_loss_report = static_cast<int>(fraction_lost);
    return 0;
  }
  int32_t SetLowRateMode(bool on, uint32_t) override {
    low_rate_mode = on;
    return 0;
  }
  int32_t SetLossDrivenMode(bool on) override {
    loss_driven_mode = on;
    return 0;
  }

  CodecDescription send_codec;
  bool has_codec = false, refuse_codec = false, fail_encode = false, low_rate_mode = false;
  bool last_redundancy = false, loss_driven_mode = false;
  int resets = 0, red_payload_type = -1, encoded_frames = 0, redundancy_calls = 0;
  int last_loss_report = 0;
};

// Keeps a pointer to every processing module it made, for the tests to look at.
class TestMediaModules : public voe::MediaModuleFactory {
public:
  std::unique_ptr<AudioProcessing> CreateAudioProcessing(int) override {
    if (fail_processing)
      return nullptr;
    auto module = std::make_unique<FakeAudioProcessing>();
    // The flag is copied at creation, so set it on the factory before the module is made.
    module->refuse_reverse_channels = processing_refuses_reverse_channels;
    // The caller owns the module; this pointer is valid only as long as the caller keeps it.
    processing.push_back(module.get());
    return module;
  }
  std::unique_ptr<Resampler> CreateResampler() override { return Resampler::Create(); }
  std::unique_ptr<RmsLevelEstimator> CreateRmsLevelEstimator() override {
    return std::make_unique<RmsLevelEstimator>();
  }

  std::unique_ptr<AudioDecodingModule> CreateAudioDecodingModule(int) override {
    auto module = std::make_unique<FakeDecodingModule>();
    decoding.push_back(module.get());
    return module;
  }

  std::unique_ptr<AudioCodingModule> CreateAudioCodingModule() override {
    auto module = std::make_unique<FakeCodingModule>();
    // Holds the latest module only; an earlier one is overwritten, whereas decoding modules are
    // all listed in order of creation.
    coding = module.get();
    return module;
  }
  std::unique_ptr<RtpRtcpMgr> CreateRtpRtcpMgr(talk_base::Thread *) override {
    auto manager = std::make_unique<FakeRtpRtcpMgr>();
    rtp = manager.get();
    return manager;
  }

  bool fail_processing = false, processing_refuses_reverse_channels = false;
  FakeCodingModule *coding = nullptr;
  FakeRtpRtcpMgr *rtp = nullptr;
  std::vector<FakeAudioProcessing *> processing;
  std::vector<FakeDecodingModule *> decoding;
};

// The doubles registered as the engine's modules for as long as this object lives.
class RegisteredMediaModules : public TestMediaModules {
public:
  // SharedData keeps a reference to its factory, so an engine made from these modules has to be
  // gone before this object is.
  RegisteredMediaModules() { VoiceEngine::SetDefaultMediaModules(this); }
  ~RegisteredMediaModules() override { VoiceEngine::SetDefaultMediaModules(nullptr); }
};

} // namespace test
} // namespace webrtc

#endif // AUDIO_VOICE_ENGINE_TEST_MEDIA_MODULES_H_
