// The voice holder over the voice engine's sub-interfaces, with the engine's device rules.
// Created and used on "voip.w"; the voice-engine events come on the voice engine's threads and
// are only handed on to the device observer.
#ifndef LIBVOIP_VOIP2_VOE_WRAP_IMPL_H_
#define LIBVOIP_VOIP2_VOE_WRAP_IMPL_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "audio/voice_engine/voe_audio_processing.h"
#include "audio/voice_engine/voe_base.h"
#include "audio/voice_engine/voe_call_report.h"
#include "audio/voice_engine/voe_codec.h"
#include "audio/voice_engine/voe_dtmf.h"
#include "audio/voice_engine/voe_external_media.h"
#include "audio/voice_engine/voe_hardware.h"
#include "audio/voice_engine/voe_rtp_rtcp.h"
#include "audio/voice_engine/voe_volume_control.h"
#include "audio/voice_engine/voice_engine_observer.h"
#include "libvoip/voip2/voe_wrap.h"

namespace voip {

// One reference to each sub-interface the holder uses; the holder releases them.
struct VoEInterfaces {
  webrtc::VoEBase *base = nullptr;
  webrtc::VoEHardware *hardware = nullptr;
  webrtc::VoEVolumeControl *volume = nullptr;
  webrtc::VoEAudioProcessing *processing = nullptr;
  webrtc::VoERTP_RTCP *rtp = nullptr;
  webrtc::VoEDtmf *dtmf = nullptr;
  webrtc::VoEExternalMedia *external_media = nullptr;
  webrtc::VoECodec *codec = nullptr;
  webrtc::VoECallReport *call_report = nullptr;

  // Takes a reference to each of the engine's sub-interfaces.
  static VoEInterfaces Take(webrtc::VoiceEngine *engine);
  bool complete() const;
};

class VoEWrapImpl : public VoEWrap, public webrtc::VoiceEngineObserver {
public:
  // Null when the engine lacks one of the sub-interfaces.
  static std::unique_ptr<VoEWrap> Create(webrtc::VoiceEngine *engine);

  explicit VoEWrapImpl(const VoEInterfaces &interfaces);
  ~VoEWrapImpl() override;
  VoEWrapImpl(const VoEWrapImpl &) = delete;
  VoEWrapImpl &operator=(const VoEWrapImpl &) = delete;

  // VoEWrap
  bool Init(bool no_device, const voip2::CreatePrms *create_prms) override;
  void SetDeviceObserver(IVoEDeviceObserver *observer) override;
  bool GetDeviceCount(AudioDeviceType type, unsigned *count) override;
  bool GetDeviceName(AudioDeviceType type, unsigned index, std::string *name,
                     std::string *id) override;
  bool SetDevice(AudioDeviceType type, const std::string &id) override;
  bool SetDeviceById(AudioDeviceType type, unsigned index, const std::string &id) override;
  int GetSelectedDevice(AudioDeviceType type, std::string *id) override;
  bool SetDeviceMute(AudioDeviceType type, bool mute) override;
  bool GetDeviceMute(AudioDeviceType type, bool *mute) override;
  bool SetDeviceVolume(AudioDeviceType type, unsigned level) override;
  bool GetDeviceVolume(AudioDeviceType type, unsigned *level) override;
  void ApplyAudioProcessingDefaults() override;
  bool StartPlayout() override;
  int StopPlayout() override;
  bool StartRecording() override;
  int StopRecording() override;
  bool SetAudioModeControl(int mode) override;
  void ReceivedRTCPPacket(int channel, const void *data, unsigned length) override;
  bool SendTelephoneEvent(int channel, int event) override;
  bool SetAudioEffect(int slot, voip::e_AudioEffect effect) override;
  bool SetAudioEffectLevel(double level) override;
  bool RegisterExternalMediaProcessing(int channel, webrtc::ProcessingTypes type,
                                       webrtc::VoEMediaProcess *processor) override;
  bool DeRegisterExternalMediaProcessing(int channel, webrtc::ProcessingTypes type) override;
  bool PlayDtmfTone(int tone, int duration_ms, int attenuation_db) override;
  bool SetLoudspeakerStatus(bool on) override;
  bool SetLoudspeakerStatus(int on) override;
  bool GetLoudspeakerStatus(bool *on) override;
  int NumOfCodecs() override;
  int GetCodec(int index, webrtc::VoiceCodec *codec) override;
  int SetSendCodec(const webrtc::VoiceCodec &codec, bool mbm) override;

  // VoEWrapChannels
  int CreateVoiceChannel(webrtc::VoiceChannelObserver *observer, bool audio_only) override;
  void StartSend(int channel) override;
  void StopSend(int channel) override;
  void DeleteVoiceChannel(int channel) override;
  void SetVoiceRemoteValue(int channel, uint32_t value) override;
  void ReceivedVoicePacket(int channel, const unsigned char *data, unsigned size) override;
  void GetDecodingStatistics(int channel, webrtc::DecodingStatistics &current,
                             webrtc::DecodingStatistics &timing) override;
  void GetJitterBufferStatistics(int channel, webrtc::JitterBufferStatistics &statistics) override;
  void GetEchoStatistics(webrtc::EchoStatistics &echo) override;
  void GetLevelStatistics(webrtc::LevelStatistics &levels) override;

  // Received packets too short for the voice engine, dropped.
  uint64_t dropped_packets() const { return dropped_packets_.load(); }

  // webrtc::VoiceEngineObserver: device kind 1 is recording.
  void OnVolumeChanged(int device_kind, float level) override;
  void OnMuteChanged(int device_kind, bool muted) override;
  void OnStatisticsEvent(int value) override;
  void OnDeviceStatus(int code) override;
  void OnDevicePath(int code) override;

private:
  struct Selection {
    int index = -1;
    std::string id;
  };

  Selection *SelectionOf(AudioDeviceType type);

  VoEInterfaces engine_;
  bool observer_registered_ = false;
  // Set on "voip.w", read on the voice engine's threads.
  std::atomic<IVoEDeviceObserver *> device_observer_{nullptr};
  bool no_device_ = false;
  Selection playout_;
  Selection recording_;
  std::atomic<uint64_t> dropped_packets_{0};
};

} // namespace voip

#endif // LIBVOIP_VOIP2_VOE_WRAP_IMPL_H_
