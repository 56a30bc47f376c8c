// One voice channel of a call. The encoder lives in the transmit mixer, so a channel is mostly
// the receive side: decoding, far-end processing and metering of what it plays, as a participant
// of the conference mixer; it also carries its RTP module's packets and feedback to its
// observer. GetAudioFrame runs on the playout thread inside the conference mixer's lock; the
// settings come from the engine threads; the lock guards the hook, the VAD observer and the
// sending flag.
#ifndef AUDIO_VOICE_ENGINE_CHANNEL_H_
#define AUDIO_VOICE_ENGINE_CHANNEL_H_

#include <atomic>
#include <memory>

#include "audio/coding/audio_decoding_module.h"
#include "audio/voice_engine/decoding_statistics.h"
#include "audio/processing/audio_processing.h"
#include "audio/voice_engine/audio_conference_mixer.h"
#include "audio/voice_engine/audio_level.h"
#include "audio/voice_engine/media_module_factory.h"
#include "audio/voice_engine/voe_media_process.h"
#include "audio/voice_engine/voice_channel_observer.h"
#include "base/critical_section_wrapper.h"
#include "rtp_rtcp/rtp_rtcp.h"

namespace webrtc {

// Told when received speech starts (1) or stops (0).
class VoERxVadCallback {
public:
  virtual void OnRxVad(int channel, int active) = 0;

protected:
  virtual ~VoERxVadCallback() = default;
};

struct AgcConfig {
  uint16_t target_level_dbov = 3;
  uint16_t digital_compression_gain_db = 9;
  bool limiter_enable = true;
};

namespace voe {

class OutputMixer;
class Statistics;

class Channel : public RtpAudioChannelFeedback, public Transport, public MixerParticipant {
public:
  Channel(int32_t id, Statistics &statistics, OutputMixer *output_mixer, RtpRtcp *rtp_module,
          VoiceChannelObserver *observer, MediaModuleFactory &modules);
  ~Channel() override;

  // 0 once the channel takes part in the mix; -1 otherwise (the manager then deletes it).
  int32_t Init();
  int32_t ChannelId() const { return id_; }

  int32_t GetAudioFrame(int frequency, AudioFrame *frame, uint32_t now_ms) override;
  void NewParticipantCount(int count) override;
  int SendPacket(int channel, const void *data, int length) override;
  int SendRTCPPacket(int channel, const void *data, int length) override;
  void OnAudioFeedback(uint8_t subtype, uint32_t name, const uint8_t *data,
                       uint16_t length) override;

  void StartSend();
  void StopSend();
  bool Sending() const { return sending_; }

  int RegisterExternalMediaProcessing(int type, VoEMediaProcess *process);
  int DeRegisterExternalMediaProcessing(int type);
  int RegisterRxVadObserver(VoERxVadCallback *observer);
  int DeRegisterRxVadObserver();
  int SetRxAgcStatus(bool enable, int mode);
  int GetRxAgcStatus(bool *enabled, int *mode);
  int SetRxAgcConfig(AgcConfig config);
  int GetRxAgcConfig(AgcConfig *config);
  int SetRxNsStatus(bool enable, int mode);
  int GetRxNsStatus(bool *enabled, int *mode);
  int SetRxHighPassFilter(bool enable);
  void EnablePlayout(bool enable) {
    playout_muted_ = !enable;
    receive_->SetPlayoutState(enable);
  }
  void SetOutputVolumeScaling(float scaling) { output_scale_ = scaling; }
  float GetOutputVolumeScaling() const { return output_scale_; }
  void SetPlayoutOption(int value) { playout_option_a_ = value; }
  void GetChannelSyncInfo(RtcpTimingBlock *timing, int *value);
  uint32_t GetSpeechOutputLevel() const { return level_.Level(); }
  uint32_t GetSpeechOutputLevelFullRange() const { return level_.LevelFullRange(); }

  int ReceivedRTCPPacket(const void *data, int length, uint32_t now_ms);
  // Parsed by the RTP module; the payload goes to the decoding module with the arrival time.
  int ReceivedRTPPacket(const void *data, int length, uint32_t now_ms);
  void GetRtpStatistics(BwEstimatorStatisticReport &statistics);
  int SendTelephoneEvent(uint8_t event, uint16_t length_ms, uint8_t attenuation_db);
  int GetDecodingStatistics(DecodingStatistics &current, DecodingStatistics &timing);
  JitterBufferStatistics GetJitterBufferStatistics();
  int SetRtpOption(int value);

private:
  const std::unique_ptr<CriticalSectionWrapper> lock_;
  const int32_t id_;
  RtpRtcp *const rtp_;
  const std::unique_ptr<AudioDecodingModule> receive_;
  AudioLevel level_;
  bool hook_enabled_ = false;
  VoEMediaProcess *hook_ = nullptr;
  Statistics &statistics_;
  OutputMixer *const output_mixer_;
  VoiceChannelObserver *const observer_;
  const std::unique_ptr<AudioProcessing> receive_processing_;
  VoERxVadCallback *vad_observer_ = nullptr;
  int32_t last_vad_decision_ = -1;
  std::atomic<bool> playout_muted_{false};
  std::atomic<bool> sending_{false};
  std::atomic<float> output_scale_{1.0f};
  std::atomic<int32_t> playout_option_a_{0};
  std::atomic<int32_t> playout_option_b_{0};
  std::atomic<bool> vad_enabled_{false};
  bool rx_agc_enabled_ = false;
  bool rx_ns_enabled_ = false;
  RtcpTimingBlock timing_;
};

} // namespace voe
} // namespace webrtc

#endif // AUDIO_VOICE_ENGINE_CHANNEL_H_
