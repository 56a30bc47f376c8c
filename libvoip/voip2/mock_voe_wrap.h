// A GMock double of the engine's voice engine wrapper. For the engine's tests.
#ifndef LIBVOIP_VOIP2_MOCK_VOE_WRAP_H_
#define LIBVOIP_VOIP2_MOCK_VOE_WRAP_H_

#include <gmock/gmock.h>

#include <cstdint>
#include <string>

#include "libvoip/voip2/voe_wrap.h"

namespace voip2 {

class MockVoEWrap : public voip::VoEWrap {
public:
  MOCK_METHOD(bool, Init, (bool, const CreatePrms *), (override));
  MOCK_METHOD(void, SetDeviceObserver, (voip::IVoEDeviceObserver *), (override));
  MOCK_METHOD(bool, GetDeviceCount, (voip::AudioDeviceType, unsigned *), (override));
  MOCK_METHOD(bool, GetDeviceName, (voip::AudioDeviceType, unsigned, std::string *, std::string *),
              (override));
  MOCK_METHOD(bool, SetDevice, (voip::AudioDeviceType, const std::string &), (override));
  MOCK_METHOD(bool, SetDeviceById, (voip::AudioDeviceType, unsigned, const std::string &),
              (override));
  MOCK_METHOD(int, GetSelectedDevice, (voip::AudioDeviceType, std::string *), (override));
  MOCK_METHOD(bool, SetDeviceMute, (voip::AudioDeviceType, bool), (override));
  MOCK_METHOD(bool, GetDeviceMute, (voip::AudioDeviceType, bool *), (override));
  MOCK_METHOD(bool, SetDeviceVolume, (voip::AudioDeviceType, unsigned), (override));
  MOCK_METHOD(bool, GetDeviceVolume, (voip::AudioDeviceType, unsigned *), (override));
  MOCK_METHOD(void, ApplyAudioProcessingDefaults, (), (override));
  MOCK_METHOD(bool, StartPlayout, (), (override));
  MOCK_METHOD(int, StopPlayout, (), (override));
  MOCK_METHOD(bool, StartRecording, (), (override));
  MOCK_METHOD(int, StopRecording, (), (override));
  MOCK_METHOD(bool, SetAudioModeControl, (int), (override));
  MOCK_METHOD(void, ReceivedRTCPPacket, (int, const void *, unsigned), (override));
  MOCK_METHOD(bool, SendTelephoneEvent, (int, int), (override));
  MOCK_METHOD(bool, SetAudioEffect, (int, voip::e_AudioEffect), (override));
  MOCK_METHOD(bool, SetAudioEffectLevel, (double), (override));
  MOCK_METHOD(bool, RegisterExternalMediaProcessing,
              (int, webrtc::ProcessingTypes, webrtc::VoEMediaProcess *), (override));
  MOCK_METHOD(bool, DeRegisterExternalMediaProcessing, (int, webrtc::ProcessingTypes), (override));
  MOCK_METHOD(bool, PlayDtmfTone, (int, int, int), (override));
  MOCK_METHOD(bool, SetLoudspeakerStatus, (bool), (override));
  MOCK_METHOD(bool, SetLoudspeakerStatus, (int), (override));
  MOCK_METHOD(bool, GetLoudspeakerStatus, (bool *), (override));
  MOCK_METHOD(int, NumOfCodecs, (), (override));
  MOCK_METHOD(int, GetCodec, (int, webrtc::VoiceCodec *), (override));
  MOCK_METHOD(int, SetSendCodec, (const webrtc::VoiceCodec &, bool), (override));
  MOCK_METHOD(int, CreateVoiceChannel, (webrtc::VoiceChannelObserver *, bool), (override));
  MOCK_METHOD(void, StartSend, (int), (override));
  MOCK_METHOD(void, StopSend, (int), (override));
  MOCK_METHOD(void, DeleteVoiceChannel, (int), (override));
  MOCK_METHOD(void, SetVoiceRemoteValue, (int, uint32_t), (override));
  MOCK_METHOD(void, ReceivedVoicePacket, (int, const unsigned char *, unsigned), (override));
  MOCK_METHOD(void, GetDecodingStatistics,
              (int, webrtc::DecodingStatistics &, webrtc::DecodingStatistics &), (override));
  MOCK_METHOD(void, GetJitterBufferStatistics, (int, webrtc::JitterBufferStatistics &), (override));
  MOCK_METHOD(void, GetEchoStatistics, (webrtc::EchoStatistics &), (override));
  MOCK_METHOD(void, GetLevelStatistics, (webrtc::LevelStatistics &), (override));
  MOCK_METHOD(void, Die, ());
  ~MockVoEWrap() override { Die(); }
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_MOCK_VOE_WRAP_H_
