// The capture side of the voice engine: every recorded block passes the outside hooks, the
// conversion to the send codec's rate, near-end processing, mute and metering, and while a
// channel sends it is encoded once and handed to the RTP send manager. ProcessRecordedData runs
// on the recording thread under the processing lock; the setters take the same lock from the
// engine threads, so a setting never changes in the middle of a block.
#ifndef AUDIO_VOICE_ENGINE_TRANSMIT_MIXER_H_
#define AUDIO_VOICE_ENGINE_TRANSMIT_MIXER_H_

#include <memory>

#include "audio/coding/audio_coding_module.h"
#include "audio/voice_engine/audio_level.h"
#include "audio/voice_engine/media_module_factory.h"
#include "audio/voice_engine/voe_media_process.h"
#include "base/critical_section_wrapper.h"
#include "base/message_handler.h"
#include "base/thread.h"
#include "media/audio_frame.h"
#include "rtp_rtcp/rtp_rtcp_mgr.h"

namespace webrtc {

class VoiceEngineObserver;

namespace voe {

class TransmitMixer : public RtpAudioFeedback, public talk_base::MessageHandler {
public:
  // Null when a module cannot be made.
  static TransmitMixer *Create(talk_base::Thread *worker, talk_base::Thread *network,
                               MediaModuleFactory &modules);
  // Nothing of the mixer runs on the worker thread once this returns.
  ~TransmitMixer() override;

  int32_t ProcessRecordedData(const int16_t *samples, uint32_t samples_per_channel,
                              uint8_t channels, uint32_t samples_per_sec, uint32_t total_delay_ms,
                              int32_t clock_drift, uint32_t mic_level);
  // The microphone level near-end gain control proposed after the last block.
  uint32_t CaptureLevel() const;
  int32_t SetAudioProcessingModule(AudioProcessing *near_end);
  int32_t SetSendCodec(const CodecDescription &codec, bool low_rate);
  void SetMute(bool mute);
  bool Mute() const;
  void StartSend();
  void StopSend();
  void SetParticipantCount(int count);
  RtpRtcp *CreateRtpRtcp(int channel_id);
  void DestroyRtpRtcp(int channel_id);
  void RegisterExternalMediaProcessing(int type, VoEMediaProcess *process);
  void DeRegisterExternalMediaProcessing(int type);
  int RegisterVoiceEngineObserver(VoiceEngineObserver *observer);
  void DeRegisterVoiceEngineObserver();
  int32_t SetCodingModuleSwitch(bool value);
  AudioCodingModule &CodingModule() { return *coding_; }

  uint32_t GetSpeechInputLevel() const { return level_.Level(); }
  uint32_t GetSpeechInputLevelFullRange() const { return level_.LevelFullRange(); }
  const AudioLevel &Level() const { return level_; }
  void ClearLevel() { level_.Clear(); }

  void OnReceivedFeedback(int32_t a, int32_t b, int kind, int64_t now_ms) override;
  void OnMessage(talk_base::Message *message) override;

private:
  TransmitMixer(talk_base::Thread *worker, std::unique_ptr<Resampler> resampler,
                std::unique_ptr<RmsLevelEstimator> meter_rms,
                std::unique_ptr<RtpRtcpMgr> send_manager, std::unique_ptr<AudioCodingModule> coding,
                std::unique_ptr<RmsLevelEstimator> rms);
  void Configure();
  int GenerateAudioFrame(const int16_t *samples, uint32_t samples_per_channel, uint8_t channels,
                         uint32_t samples_per_sec, int codec_rate);
  void ProcessAudio(uint32_t delay_ms, int32_t clock_drift, uint32_t mic_level);

  AudioProcessing *near_end_ = nullptr;
  VoiceEngineObserver *observer_ = nullptr;
  talk_base::Thread *const worker_;
  const std::unique_ptr<Resampler> resampler_;
  AudioLevel level_;
  const std::unique_ptr<CriticalSectionWrapper> processing_lock_;
  const std::unique_ptr<CriticalSectionWrapper> hook_lock_;
  uint32_t capture_level_ = 0;
  bool processed_hook_enabled_ = false;
  VoEMediaProcess *processed_hook_ = nullptr;
  bool raw_hook_enabled_ = false;
  VoEMediaProcess *raw_hook_ = nullptr;
  bool mute_ = false;
  int32_t codec_rate_ = 0;
  const std::unique_ptr<RtpRtcpMgr> send_manager_;
  const std::unique_ptr<AudioCodingModule> coding_;
  uint32_t timestamp_ = 0;
  const std::unique_ptr<RmsLevelEstimator> rms_;
  bool sending_ = false;
  AudioFrame frame_;
  EncodedAudioFrame encoded_;
};

} // namespace voe
} // namespace webrtc

#endif // AUDIO_VOICE_ENGINE_TRANSMIT_MIXER_H_
