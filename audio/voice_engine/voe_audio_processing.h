// The audio processing sub-interface: near-end noise suppression, gain control, echo
// cancellation and typing detection, the receive-side settings of each channel, level
// statistics and the voice effect. Called from the call engine's threads.
#ifndef AUDIO_VOICE_ENGINE_VOE_AUDIO_PROCESSING_H_
#define AUDIO_VOICE_ENGINE_VOE_AUDIO_PROCESSING_H_

#include <cstdint>

#include "audio/voice_engine/channel.h"
#include "audio/voice_engine/voice_engine.h"

namespace webrtc {

struct LevelStatistics {
  int32_t playout_time_ms = 0;
  int32_t playout_peak = 0;
  int32_t playout_rms = 0;
  int32_t capture_time_ms = 0;
  int32_t capture_peak = 0;
  int32_t capture_rms = 0;
};

class VoEAudioProcessing {
public:
  static VoEAudioProcessing *GetInterface(VoiceEngine *engine);

  virtual int Release() = 0;
  // Modes: 0 keeps the current setting, 1 default, 2 conference, 3 and up the levels.
  virtual int SetNsStatus(bool enable, int mode) = 0;
  virtual int GetNsStatus(bool &enabled, int &mode) = 0;
  virtual int _SetAgcStatus(bool enable, int mode) = 0;
  virtual int GetAgcStatus(bool &enabled, int &mode) = 0;
  virtual int _SetAgcConfig(AgcConfig config) = 0;
  virtual int GetAgcConfig(AgcConfig &config) = 0;
  virtual int SetEcStatus(bool enable, int mode) = 0;
  virtual int GetEcStatus(bool &enabled, int &mode) = 0;
  // Routing modes 0..4, as EchoControlMobile::RoutingMode.
  virtual int SetAECMMode(int routing_mode, bool comfort_noise) = 0;
  virtual int GetAECMMode(int &routing_mode, bool &comfort_noise) = 0;
  virtual int SetRxNsStatus(int channel, bool enable, int mode) = 0;
  virtual int GetRxNsStatus(int channel, bool &enabled, int &mode) = 0;
  virtual int SetRxAgcStatus(int channel, bool enable, int mode) = 0;
  virtual int GetRxAgcStatus(int channel, bool &enabled, int &mode) = 0;
  virtual int SetRxAgcConfig(int channel, AgcConfig config) = 0;
  virtual int GetRxAgcConfig(int channel, AgcConfig &config) = 0;
  virtual int RegisterRxVadObserver(int channel, VoERxVadCallback &observer) = 0;
  virtual int DeRegisterRxVadObserver(int channel) = 0;
  virtual int SetEcMetricsStatus(bool enable) = 0;
  virtual int GetEcMetricsStatus(bool &enabled) = 0;
  // The instant values of the full canceller, in dB.
  virtual int GetEchoMetrics(int &erl, int &erle, int &rerl, int &a_nlp) = 0;
  virtual int GetEcDelayMetrics(int &median, int &deviation) = 0;
  // Typing detection rides on voice detection, which stays on once switched on.
  virtual int SetTypingDetectionStatus(bool enable) = 0;
  virtual int GetTypingDetectionStatus(bool &enabled) = 0;
  virtual int GetLevelStatistics(LevelStatistics &statistics) = 0;
  // Both always true; the voice effect ignores values it does not take.
  virtual bool SetVoiceEffectParameter(int index, int value) = 0;
  virtual bool SetVoiceEffectGain(float gain) = 0;

protected:
  virtual ~VoEAudioProcessing() = default;
};

} // namespace webrtc

#endif // AUDIO_VOICE_ENGINE_VOE_AUDIO_PROCESSING_H_
