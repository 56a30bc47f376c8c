// GMock doubles of the voice engine's sub-interfaces, for the tests of the voice holder.
#ifndef LIBVOIP_VOIP2_MOCK_VOE_INTERFACES_H_
#define LIBVOIP_VOIP2_MOCK_VOE_INTERFACES_H_

#include <gmock/gmock.h>

#include "audio/voice_engine/voe_audio_processing.h"
#include "audio/voice_engine/voe_base.h"
#include "audio/voice_engine/voe_call_report.h"
#include "audio/voice_engine/voe_codec.h"
#include "audio/voice_engine/voe_dtmf.h"
#include "audio/voice_engine/voe_external_media.h"
#include "audio/voice_engine/voe_hardware.h"
#include "audio/voice_engine/voe_rtp_rtcp.h"
#include "audio/voice_engine/voe_volume_control.h"

namespace webrtc {

class MockVoEBase : public VoEBase {
public:
  MOCK_METHOD(int, Release, (), (override));
  MOCK_METHOD(int, RegisterVoiceEngineObserver, (VoiceEngineObserver &), (override));
  MOCK_METHOD(int, DeRegisterVoiceEngineObserver, (), (override));
  MOCK_METHOD(int, Init, (bool), (override));
  MOCK_METHOD(int, MaxChannels, (), (override));
  MOCK_METHOD(int, CreateChannel, (VoiceChannelObserver *), (override));
  MOCK_METHOD(int, DeleteChannel, (int), (override));
  MOCK_METHOD(int, StartPlayoutFileRecording, (const char *), (override));
  MOCK_METHOD(int, StopPlayoutFileRecording, (), (override));
  MOCK_METHOD(int, StartProcessingDebugRecording, (const char *), (override));
  MOCK_METHOD(int, StopProcessingDebugRecording, (), (override));
  MOCK_METHOD(int, StartSend, (int), (override));
  MOCK_METHOD(int, StopSend, (int), (override));
  MOCK_METHOD(int, LastError, (), (override));
  MOCK_METHOD(int, EnableChannelPlayout, (int, bool), (override));
  MOCK_METHOD(int, SetMicrophoneInputFile, (const char *), (override));
  MOCK_METHOD(int, EnableRxFixedAgc, (int, bool), (override));
  MOCK_METHOD(int, EnableRxHighPassFilter, (int, bool), (override));
  MOCK_METHOD(int, GetChannelDecodingStatistics, (int, DecodingStatistics &, DecodingStatistics &),
              (override));
  MOCK_METHOD(int, GetChannelJitterBufferStatistics, (int, JitterBufferStatistics &), (override));
  MOCK_METHOD(int, SetChannelRtpOption, (int, int), (override));
};

class MockVoEHardware : public VoEHardware {
public:
  MOCK_METHOD(int, Release, (), (override));
  MOCK_METHOD(int, RecordingDeviceCount, (int &), (override));
  MOCK_METHOD(int, PlayoutDeviceCount, (int &), (override));
  MOCK_METHOD(int, GetRecordingDeviceName, (int, char *, char *), (override));
  MOCK_METHOD(int, GetPlayoutDeviceName, (int, char *, char *), (override));
  MOCK_METHOD(int, RecordingIsAvailable, (bool &), (override));
  MOCK_METHOD(int, PlayoutIsAvailable, (bool &), (override));
  MOCK_METHOD(int, SetRecordingDevice, (int, int), (override));
  MOCK_METHOD(int, SetPlayoutDevice, (int), (override));
  MOCK_METHOD(int, StartPlayout, (), (override));
  MOCK_METHOD(int, stopPlayout, (), (override));
  MOCK_METHOD(int, StartRecording, (), (override));
  MOCK_METHOD(int, stopRecording, (), (override));
  MOCK_METHOD(int, SetAudioDeviceLayer, (int), (override));
  MOCK_METHOD(int, GetAudioDeviceLayer, (int &), (override));
  MOCK_METHOD(int, GetCPULoad, (int &), (override));
  MOCK_METHOD(int, GetSystemCPULoad, (int &), (override));
  MOCK_METHOD(int, ResetAudioDevice, (), (override));
  MOCK_METHOD(int, SetLoudspeakerStatus2, (bool), (override));
  MOCK_METHOD(int, SetLoudspeakerStatus, (bool), (override));
  MOCK_METHOD(int, SetAudioModeControl, (int), (override));
  MOCK_METHOD(int, SetRecordingDeviceLocation, (int), (override));
  MOCK_METHOD(int, EnableBuiltInAec, (bool), (override));
  MOCK_METHOD(bool, BuiltInAecEnabled, (), (override));
};

class MockVoEVolumeControl : public VoEVolumeControl {
public:
  MOCK_METHOD(int, Release, (), (override));
  MOCK_METHOD(int, SetSpeakerVolume, (unsigned int), (override));
  MOCK_METHOD(int, GetSpeakerVolume, (unsigned int &), (override));
  MOCK_METHOD(int, SetSpeakerMute, (bool), (override));
  MOCK_METHOD(int, GetSpeakerMute, (bool &), (override));
  MOCK_METHOD(int, SetMicVolume, (unsigned int), (override));
  MOCK_METHOD(int, GetMicVolume, (unsigned int &), (override));
  MOCK_METHOD(int, SetInputMute, (bool), (override));
  MOCK_METHOD(int, GetInputMute, (bool &), (override));
  MOCK_METHOD(int, SetMicrophoneMute, (bool), (override));
  MOCK_METHOD(int, GetMicrophoneMute, (bool &), (override));
  MOCK_METHOD(int, GetSpeechInputLevel, (unsigned int &), (override));
  MOCK_METHOD(int, GetSpeechOutputLevel, (int, unsigned int &), (override));
  MOCK_METHOD(int, GetSpeechInputLevelFullRange, (unsigned int &), (override));
  MOCK_METHOD(int, GetSpeechOutputLevelFullRange, (int, unsigned int &), (override));
  MOCK_METHOD(int, SetChannelOutputVolumeScaling, (int, float), (override));
  MOCK_METHOD(int, GetChannelOutputVolumeScaling, (int, float &), (override));
};

class MockVoEAudioProcessing : public VoEAudioProcessing {
public:
  MOCK_METHOD(int, Release, (), (override));
  MOCK_METHOD(int, SetNsStatus, (bool, int), (override));
  MOCK_METHOD(int, GetNsStatus, (bool &, int &), (override));
  MOCK_METHOD(int, _SetAgcStatus, (bool, int), (override));
  MOCK_METHOD(int, GetAgcStatus, (bool &, int &), (override));
  MOCK_METHOD(int, _SetAgcConfig, (AgcConfig), (override));
  MOCK_METHOD(int, GetAgcConfig, (AgcConfig &), (override));
  MOCK_METHOD(int, SetEcStatus, (bool, int), (override));
  MOCK_METHOD(int, GetEcStatus, (bool &, int &), (override));
  MOCK_METHOD(int, SetAECMMode, (int, bool), (override));
  MOCK_METHOD(int, GetAECMMode, (int &, bool &), (override));
  MOCK_METHOD(int, SetRxNsStatus, (int, bool, int), (override));
  MOCK_METHOD(int, GetRxNsStatus, (int, bool &, int &), (override));
  MOCK_METHOD(int, SetRxAgcStatus, (int, bool, int), (override));
  MOCK_METHOD(int, GetRxAgcStatus, (int, bool &, int &), (override));
  MOCK_METHOD(int, SetRxAgcConfig, (int, AgcConfig), (override));
  MOCK_METHOD(int, GetRxAgcConfig, (int, AgcConfig &), (override));
  MOCK_METHOD(int, RegisterRxVadObserver, (int, VoERxVadCallback &), (override));
  MOCK_METHOD(int, DeRegisterRxVadObserver, (int), (override));
  MOCK_METHOD(int, SetEcMetricsStatus, (bool), (override));
  MOCK_METHOD(int, GetEcMetricsStatus, (bool &), (override));
  MOCK_METHOD(int, GetEchoMetrics, (int &, int &, int &, int &), (override));
  MOCK_METHOD(int, GetEcDelayMetrics, (int &, int &), (override));
  MOCK_METHOD(int, SetTypingDetectionStatus, (bool), (override));
  MOCK_METHOD(int, GetTypingDetectionStatus, (bool &), (override));
  MOCK_METHOD(int, GetLevelStatistics, (LevelStatistics &), (override));
  MOCK_METHOD(bool, SetVoiceEffectParameter, (int, int), (override));
  MOCK_METHOD(bool, SetVoiceEffectGain, (float), (override));
};

class MockVoERTP_RTCP : public VoERTP_RTCP {
public:
  MOCK_METHOD(int, Release, (), (override));
  MOCK_METHOD(int, ReceivedRTCPPacket, (int, const void *, unsigned int), (override));
  MOCK_METHOD(void, GetRtpStatistics, (int, BwEstimatorStatisticReport &), (override));
  MOCK_METHOD(int, ReceivedRTPPacket, (int, const void *, unsigned int), (override));
};

class MockVoEDtmf : public VoEDtmf {
public:
  MOCK_METHOD(int, Release, (), (override));
  MOCK_METHOD(int, SendTelephoneEvent, (int, int, int, int), (override));
  MOCK_METHOD(int, PlayDtmfTone, (int, int, int), (override));
};

class MockVoEExternalMedia : public VoEExternalMedia {
public:
  MOCK_METHOD(int, Release, (), (override));
  MOCK_METHOD(int, RegisterExternalMediaProcessing, (int, int, VoEMediaProcess &), (override));
  MOCK_METHOD(int, DeRegisterExternalMediaProcessing, (int, int), (override));
};

class MockVoECodec : public VoECodec {
public:
  MOCK_METHOD(int, Release, (), (override));
  MOCK_METHOD(int, NumOfCodecs, (), (override));
  MOCK_METHOD(int, GetCodec, (int, VoiceCodec &), (override));
  MOCK_METHOD(int, SetSendCodec, (const VoiceCodec &, bool), (override));
};

class MockVoECallReport : public VoECallReport {
public:
  MOCK_METHOD(int, Release, (), (override));
  MOCK_METHOD(int, ResetCallReportStatistics, (int), (override));
  MOCK_METHOD(int, GetEchoMetricSummary, (EchoStatistics &), (override));
  MOCK_METHOD(int, WriteReportToFile, (const char *), (override));
};

} // namespace webrtc

#endif // LIBVOIP_VOIP2_MOCK_VOE_INTERFACES_H_
