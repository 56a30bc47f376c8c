// The audio processing sub-interface over the engine's near-end processing module, the device
// module's own gain control and echo canceller, and the channels' receive processing.
#ifndef AUDIO_VOICE_ENGINE_VOE_AUDIO_PROCESSING_IMPL_H_
#define AUDIO_VOICE_ENGINE_VOE_AUDIO_PROCESSING_IMPL_H_

#include "audio/voice_engine/shared_data.h"
#include "audio/voice_engine/voe_audio_processing.h"
#include "base/voe_ref_count.h"

namespace webrtc {

class VoEAudioProcessingImpl : public VoEAudioProcessing {
public:
  explicit VoEAudioProcessingImpl(voe::SharedData &shared) : shared_(shared) {}
  ~VoEAudioProcessingImpl() override = default;

  voe::RefCount &References() { return references_; }

  int Release() override { return shared_.ReleaseInterface(references_); }
  int SetNsStatus(bool enable, int mode) override;
  int GetNsStatus(bool &enabled, int &mode) override;
  int _SetAgcStatus(bool enable, int mode) override;
  int GetAgcStatus(bool &enabled, int &mode) override;
  int _SetAgcConfig(AgcConfig config) override;
  int GetAgcConfig(AgcConfig &config) override;
  int SetEcStatus(bool enable, int mode) override;
  int GetEcStatus(bool &enabled, int &mode) override;
  int SetAECMMode(int routing_mode, bool comfort_noise) override;
  int GetAECMMode(int &routing_mode, bool &comfort_noise) override;
  int SetRxNsStatus(int channel, bool enable, int mode) override;
  int GetRxNsStatus(int channel, bool &enabled, int &mode) override;
  int SetRxAgcStatus(int channel, bool enable, int mode) override;
  int GetRxAgcStatus(int channel, bool &enabled, int &mode) override;
  int SetRxAgcConfig(int channel, AgcConfig config) override;
  int GetRxAgcConfig(int channel, AgcConfig &config) override;
  int RegisterRxVadObserver(int channel, VoERxVadCallback &observer) override;
  int DeRegisterRxVadObserver(int channel) override;
  int SetEcMetricsStatus(bool enable) override;
  int GetEcMetricsStatus(bool &enabled) override;
  int GetEchoMetrics(int &erl, int &erle, int &rerl, int &a_nlp) override;
  int GetEcDelayMetrics(int &median, int &deviation) override;
  int SetTypingDetectionStatus(bool enable) override;
  int GetTypingDetectionStatus(bool &enabled) override;
  int GetLevelStatistics(LevelStatistics &statistics) override;
  bool SetVoiceEffectParameter(int index, int value) override;
  bool SetVoiceEffectGain(float gain) override;

private:
  // The near-end module of an initialised engine, or null with 8026 recorded.
  AudioProcessing *Processing();
  int Fail(int32_t error, const char *text);
  // Records a processing module refusal as a warning.
  int Warn(const char *text);
  int SetFullCanceller(bool enable, int mode);
  int SetMobileCanceller(bool enable);
  // The full canceller when it runs; otherwise null with `text` recorded as a warning.
  EchoCancellation *RunningCanceller(const char *text);
  template <class Call> int OnChannel(int channel, Call call);

  voe::SharedData &shared_;
  voe::RefCount references_;
  bool full_canceller_ = true;
  bool built_in_canceller_ = false;
};

} // namespace webrtc

#endif // AUDIO_VOICE_ENGINE_VOE_AUDIO_PROCESSING_IMPL_H_
