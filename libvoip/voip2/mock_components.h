// GMock doubles of the services and managers the engine creates, for the engine's tests.
#ifndef LIBVOIP_VOIP2_MOCK_COMPONENTS_H_
#define LIBVOIP_VOIP2_MOCK_COMPONENTS_H_

#include <gmock/gmock.h>

#include <string>

#include "audio/voice_engine/device_monitoring.h"
#include "audio/voice_engine/voice_engine.h"
#include "libvoip/src/call_stat/call_stat_int.h"
#include "libvoip/voip2/managers.h"
#include "libvoip/voip2/vie_wrap.h"
#include "libvoip/voip2/voe_wrap.h"
#include "render/layout_manager.h"
#include "transport/transport_mgr.h"
#include "video/engine/video_engine.h"

namespace voip2 {

// Replaces the objects the engine works through with GMock doubles, so that a test can script
// their answers and check the calls made to them. The doubles share no state: a Start call does
// not change what a later Get returns unless the test supplies an action. All of them but
// MockCallStat call a mocked Die() from their destructor, which turns deletion into a call that
// can be expected, and ordered against other calls with InSequence. The voice and video engine
// doubles mock nothing else. Expectations have to be set while the double is still alive.
class MockVoiceEngine : public webrtc::VoiceEngine {
public:
  // Not an override: it exists for tests. EXPECT_CALL(engine, Die()) with no Times and no action
  // means exactly one call.
  MOCK_METHOD(void, Die, ());
  // The destructor body runs before the mock's own members are destroyed, so Die() can still be
  // recorded. The override also requires a virtual base destructor, which is what brings a delete
  // through a VoiceEngine pointer here.
  ~MockVoiceEngine() override { Die(); }
};

class MockVideoEngine : public webrtc::VideoEngine {
public:
  MOCK_METHOD(void, Die, ());
  // Expecting this Die() and MockVoiceEngine's within one InSequence checks which of the two
  // engines is deleted first.
  ~MockVideoEngine() override { Die(); }
};

// The bool methods here answer false by default, which a caller may take for failure. A test of
// the path after a true result has to ask for it with Return(true), in ON_CALL or in the
// expectation.
class MockVoEWrap : public voip::VoEWrap {
public:
  MOCK_METHOD(bool, Init, (bool, const CreatePrms *), (override));
  MOCK_METHOD(void, SetDeviceObserver, (voip::IVoEDeviceObserver *), (override));
  // The count comes back through argument 1, which the default action leaves unwritten. For two
  // devices use DoAll(SetArgPointee<1>(2u), Return(true)); arguments are numbered from 0, and
  // Return comes last.
  MOCK_METHOD(bool, GetDeviceCount, (voip::AudioDeviceType, unsigned *), (override));
  // Arguments 2 and 3 are separate outputs, so an action sets both. A different answer for each
  // index needs one expectation per index, or an action that reads argument 1.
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
  // The result type differs from StartPlayout's: with no action, starting gives false and stopping
  // gives 0.
  MOCK_METHOD(int, StopPlayout, (), (override));
  MOCK_METHOD(bool, StartRecording, (), (override));
  MOCK_METHOD(int, StopRecording, (), (override));
  MOCK_METHOD(bool, SetAudioModeControl, (int), (override));
  // The data is a const void *, so ElementsAreArray cannot walk it as it can the bytes of
  // ReceivedVoicePacket. Cast and compare it in a lambda action, which runs while the caller's
  // buffer is still there.
  MOCK_METHOD(void, ReceivedRTCPPacket, (int, const void *, unsigned), (override));
  MOCK_METHOD(bool, SendTelephoneEvent, (int, int), (override));
  MOCK_METHOD(bool, SetAudioEffect, (int, voip::e_AudioEffect), (override));
  // A plain value is compared exactly; DoubleEq or DoubleNear allows for rounding.
  MOCK_METHOD(bool, SetAudioEffectLevel, (double), (override));
  MOCK_METHOD(bool, RegisterExternalMediaProcessing,
              (int, webrtc::ProcessingTypes, webrtc::VoEMediaProcess *), (override));
  MOCK_METHOD(bool, DeRegisterExternalMediaProcessing, (int, webrtc::ProcessingTypes), (override));
  MOCK_METHOD(bool, PlayDtmfTone, (int, int, int), (override));
  // Overloaded on bool and int, so a bare _ or true in an expectation is ambiguous. Use An<bool>()
  // or TypedEq<bool>(true) for this one, and An<int>() or TypedEq<int>(1) for the next.
  MOCK_METHOD(bool, SetLoudspeakerStatus, (bool), (override));
  MOCK_METHOD(bool, SetLoudspeakerStatus, (int), (override));
  MOCK_METHOD(bool, GetLoudspeakerStatus, (bool *), (override));
  MOCK_METHOD(int, NumOfCodecs, (), (override));
  // The codec is filled through argument 1. NumOfCodecs gives 0 by default, so code that loops up
  // to it would not get here; to offer two codecs, make it return 2 and answer indexes 0 and 1.
  MOCK_METHOD(int, GetCodec, (int, webrtc::VoiceCodec *), (override));
  MOCK_METHOD(int, SetSendCodec, (const webrtc::VoiceCodec &, bool), (override));
  // Returns 0 unless told otherwise, so a test with two channels gives each its own number and can
  // then tell their StartSend, StopSend and DeleteVoiceChannel calls apart. SaveArg<0> keeps the
  // observer pointer for calling back through it, as long as the observer lives.
  MOCK_METHOD(int, CreateVoiceChannel, (webrtc::VoiceChannelObserver *, bool), (override));
  MOCK_METHOD(void, StartSend, (int), (override));
  MOCK_METHOD(void, StopSend, (int), (override));
  MOCK_METHOD(void, DeleteVoiceChannel, (int), (override));
  MOCK_METHOD(void, SetVoiceRemoteValue, (int, uint32_t), (override));
  MOCK_METHOD(void, ReceivedVoicePacket, (int, const unsigned char *, unsigned), (override));
  // The outputs are non-const references, so SetArgReferee<1> and SetArgReferee<2> fill them. By
  // default the caller's values stay as they were.
  MOCK_METHOD(void, GetDecodingStatistics,
              (int, webrtc::DecodingStatistics &, webrtc::DecodingStatistics &), (override));
  MOCK_METHOD(void, GetJitterBufferStatistics, (int, webrtc::JitterBufferStatistics &), (override));
  MOCK_METHOD(void, GetEchoStatistics, (webrtc::EchoStatistics &), (override));
  MOCK_METHOD(void, GetLevelStatistics, (webrtc::LevelStatistics &), (override));
  MOCK_METHOD(void, Die, ());
  ~MockVoEWrap() override { Die(); }
};

class MockViEWrap : public voip::ViEWrap {
public:
  MOCK_METHOD(bool, Init, (webrtc::ViEMaskObserver *), (override));
  // Matched by pointer identity: a test can expect the address of its MockVoiceEngine to check
  // which engine is handed over.
  MOCK_METHOD(int, SetVoiceEngine, (webrtc::VoiceEngine *), (override));
  MOCK_METHOD(int, NumberOfCodecs, (), (override));
  MOCK_METHOD(int, GetCodec, (int, webrtc::VideoCodec *), (override));
  MOCK_METHOD(int, SetSendCodec, (const webrtc::VideoCodec &, uint32_t), (override));
  MOCK_METHOD(int, SetRecordingCallback, (webrtc::ViERecordingCallback *), (override));
  // Takes two callback pointers of different types; saving both lets a test raise channel events
  // and deliver frames by hand.
  MOCK_METHOD(int, CreateVideoChannel, (webrtc::VideoChannelObserver *, webrtc::ViEFrameCallback *),
              (override));
  // Both arguments are plain ints, so give the two channels different numbers, such as 3 and 5, or
  // a swapped pair would match too.
  MOCK_METHOD(bool, ConnectAudioChannel, (int, int), (override));
  MOCK_METHOD(void, DisconnectAudioChannel, (int), (override));
  MOCK_METHOD(void, SetVideoSend, (int, bool), (override));
  MOCK_METHOD(void, DeleteVideoChannel, (int), (override));
  MOCK_METHOD(void, SetVideoRemoteValue, (int, uint32_t), (override));
  MOCK_METHOD(void, ReceivedVideoPacket, (int, const unsigned char *, unsigned), (override));
  MOCK_METHOD(void, GetVideoReceiveStats, (int, voip::VideoReceiveStats &), (override));
  MOCK_METHOD(void, GetVideoBitrates, (int, voip::VideoBitrates &), (override));
  MOCK_METHOD(void, Die, ());
  ~MockViEWrap() override { Die(); }
};

class MockSoundMgr : public SoundMgr {
public:
  MOCK_METHOD(void, SetOutgoingMedia, (bool, bool), (override));
  MOCK_METHOD(bool, SetSoundFile, (SoundEvent, const std::string &, const std::vector<uint32_t> &),
              (override));
  // The sound is a raw pointer plus a size. Matching the pointer proves just that the same buffer
  // was passed; checking the content takes an action that compares argument 2's number of bytes.
  MOCK_METHOD(bool, SetSoundData,
              (SoundEvent, const void *, size_t, const std::vector<uint32_t> &, unsigned),
              (override));
  MOCK_METHOD(void, SetRingMutedForAll, (bool), (override));
  MOCK_METHOD(void, SetRingMutedForPeer, (const std::string &, bool), (override));
  // Has the same signature as in MockVoEWrap, but the two doubles are unrelated: the expectation
  // must sit on the object whose call is meant.
  MOCK_METHOD(bool, PlayDtmfTone, (int, int, int), (override));
  // This call, UpdatePeerSoundState and EndPeerSoundState are independent here: an update for a
  // peer that was never set is accepted. Use InSequence where their order matters.
  MOCK_METHOD(void, SetPeerSoundState, (const std::string &, SoundEvent), (override));
  MOCK_METHOD(void, UpdatePeerSoundState, (const std::string &, SoundEvent), (override));
  MOCK_METHOD(void, EndPeerSoundState, (const std::string &, int), (override));
  MOCK_METHOD(void, SetOsFlag, (bool), (override));
  MOCK_METHOD(void, SetDeviceFlag, (bool), (override));
  MOCK_METHOD(void, SetVideoBlockA, (bool), (override));
  MOCK_METHOD(void, SetVideoCall, (bool), (override));
  MOCK_METHOD(void, SetVideoOn, (bool), (override));
  MOCK_METHOD(void, SetSoundMode, (bool), (override));
  MOCK_METHOD(void, SetRouteFrozen, (bool), (override));
  MOCK_METHOD(void, EnableSpeakerPolicy, (), (override));
  MOCK_METHOD(void, Die, ());
  ~MockSoundMgr() override { Die(); }
};

class MockOsMonitor : public OsMonitor {
public:
  // The default action returns false and does not touch the bool behind the pointer. If the code
  // under test reads it afterwards, the action has to write it.
  MOCK_METHOD(bool, Start, (bool *, bool), (override));
  MOCK_METHOD(void, Stop, (), (override));
  MOCK_METHOD(void, Die, ());
  ~MockOsMonitor() override { Die(); }
};

class MockCameraMgr : public CameraMgr {
public:
  MOCK_METHOD(void, StopCamera, (), (override));
  // The const is part of the signature: without it the method would not match the base's, and
  // override would not compile. The default answer is an empty string.
  MOCK_METHOD(std::string, CurrentDeviceId, (), (const, override));
  MOCK_METHOD(unsigned, GetDeviceCount, (), (override));
  // The strings behind arguments 1 and 2 are written just by an action; GetDeviceCount is a
  // separate call with its own default of 0, so the two must be scripted to agree.
  MOCK_METHOD(bool, GetDevice, (unsigned, std::string *, std::string *), (override));
  MOCK_METHOD(bool, SelectDevice, (const std::string &), (override));
  MOCK_METHOD(bool, StartCamera, (bool), (override));
  MOCK_METHOD(bool, GetDeviceType, (const std::string &, voip::VideoCaptureType *), (override));
  MOCK_METHOD(void, SetCaptureSize, (uint32_t, uint32_t), (override));
  MOCK_METHOD(void, SetSendSize, (uint32_t, uint32_t), (override));
  MOCK_METHOD(void, SetOrientation, (voip::OrientationMode), (override));
  MOCK_METHOD(void, SetDeviceFlags, (int, int, int), (override));
  MOCK_METHOD(void, SetCodecOption, (uint8_t), (override));
  MOCK_METHOD(void, SetMask, (const std::string &), (override));
  MOCK_METHOD(void, SetMaskText, (const std::string &), (override));
  MOCK_METHOD(void, EnableMaskOption, (bool), (override));
  MOCK_METHOD(void, Refresh, (bool), (override));
  MOCK_METHOD(void, SetCaptureMode, (int), (override));
  MOCK_METHOD(void, SetPointerPosition, (double, double), (override));
  // The two doubles share a type and are compared exactly; use DoubleEq for computed positions,
  // and unequal values to notice a swap.
  MOCK_METHOD(void, PointerEvent, (int, double, double), (override));
  MOCK_METHOD(void, Die, ());
  ~MockCameraMgr() override { Die(); }
};

class MockCodecMgr : public CodecMgr {
public:
  MOCK_METHOD(bool, SetMbm, (bool), (override));
  MOCK_METHOD(void, AddPeer, (const std::string &, bool), (override));
  // Gives false even after AddPeer with the same name, since no peer list is kept here.
  MOCK_METHOD(bool, ActivatePeer, (const std::string &), (override));
  MOCK_METHOD(void, RemovePeer, (const std::string &), (override));
  MOCK_METHOD(void, SetRefreshIdleSeconds, (uint32_t), (override));
  MOCK_METHOD(bool, UpdatePeerCodecs, (const std::string &, const std::string &), (override));
  MOCK_METHOD(void, UpdatePeerMbm, (const std::string &, const std::string &), (override));
  MOCK_METHOD(void, Die, ());
  ~MockCodecMgr() override { Die(); }
};

class MockDeviceMonitoring : public webrtc::DeviceMonitoring {
public:
  // SaveArg<0> captures the callback, through which a test can then simulate device changes. Stop
  // using the saved pointer once the code under test has destroyed its observer.
  MOCK_METHOD(void, RegisterObserver, (webrtc::DeviceMonitoringCallback *), (override));
  MOCK_METHOD(void, DeRegisterObserver, (), (override));
  MOCK_METHOD(bool, Start, (), (override));
  MOCK_METHOD(int, Stop, (), (override));
  MOCK_METHOD(void, Die, ());
  ~MockDeviceMonitoring() override { Die(); }
};

class MockTransportMgr : public voip::TransportMgr {
public:
  // Returns false until told otherwise, so a test of an established transport sets Return(true).
  // The receiver in argument 1 can be saved to hand packets to it directly.
  MOCK_METHOD(bool, CreateTransport,
              (const std::string &, voip::MediaPacketsReceiver *, int, bool, bool,
               const im::SessionAllocPrms &, bool),
              (override));
  MOCK_METHOD(void, DestroyTransport, (const std::string &), (override));
  MOCK_METHOD(void, EnablePeerChannels, (const std::string &), (override));
  MOCK_METHOD(std::string, GetLocalDescription, (const std::string &, bool), (override));
  MOCK_METHOD(std::string, GetPeerSas, (const std::string &), (override));
  MOCK_METHOD(void, OnRemoteSignalingData, (const std::string &, const std::string &), (override));
  // Argument 2 is a const char *, and a plain literal would be compared by address; StrEq compares
  // the text but needs it to be terminated. Arguments 3 and 4 are pointer and length, to be
  // checked together with Args<3, 4>.
  MOCK_METHOD(void, SendRtcpApp,
              (const std::string &, uint8_t, const char *, const uint8_t *, size_t), (override));
  MOCK_METHOD(void, SetNetworkFlags, (bool, bool), (override));
  MOCK_METHOD(void, SetProxyInfo, (const talk_base::ProxyInfo &), (override));
  MOCK_METHOD(void, SetPeerAllocation, (const std::string &, const im::SessionAllocPrms &),
              (override));
  MOCK_METHOD(void, StartConnect, (const std::string &), (override));
  MOCK_METHOD(bool, StartPacketCapture, (const std::string &), (override));
  MOCK_METHOD(void, StopPacketCapture, (), (override));
  MOCK_METHOD(void, SendTransportMsg, (const std::string &, const uint8_t *, size_t), (override));
  // The two bools sit side by side, so a swap shows up just when the expectation gives them
  // different values.
  MOCK_METHOD(void, SendMediaPacket, (const std::string &, bool, bool, const uint8_t *, size_t),
              (override));
  MOCK_METHOD(void, Die, ());
  ~MockTransportMgr() override { Die(); }
};

class MockLayoutManager : public layout::TLayoutManager {
public:
  // The list is passed by pointer: Pointee(ElementsAre("a", "b")) checks its content and also
  // fails on null, while IsNull() expects none.
  MOCK_METHOD(void, AddPeer, (const std::string &, bool, int, const std::list<std::string> *),
              (override));
  MOCK_METHOD(void, RemovePeer, (const std::string &, int, bool), (override));
  // The double never dereferences the window pointer, so for matching alone any distinct address
  // serves as a window.
  MOCK_METHOD(void, AddWindow, (void *, const layout::WindowSettings &), (override));
  MOCK_METHOD(void, RemoveWindow, (void *), (override));
  MOCK_METHOD(void, SetButtonPosition, (voip::ButtonType, voip::ButtonPosition, int, int),
              (override));
  MOCK_METHOD(void, ShowButton, (voip::ButtonType, bool), (override));
  MOCK_METHOD(void, SetLayoutFlag, (bool), (override));
  MOCK_METHOD(void, UpdateAllPeers, (voip::OrientationMode), (override));
  MOCK_METHOD(void, SetAllWindowsOptionA, (int), (override));
  MOCK_METHOD(void, SetAllWindowsOptionB, (int), (override));
  MOCK_METHOD(void, SetPeerParticipants, (const std::string &, const std::list<std::string> &),
              (override));
  MOCK_METHOD(void, SetPeerState, (const std::string &, int), (override));
  MOCK_METHOD(void, SetPeerVideoParam, (const std::string &, bool), (override));
  MOCK_METHOD(void, SetPeerVideoSize, (const std::string &, bool, bool), (override));
  MOCK_METHOD(void, SetPreviewFlag, (bool), (override));
  MOCK_METHOD(void, SetWindowEffect, (void *, int, int), (override));
  // The last argument is a float; FloatEq avoids a mismatch from rounding, or from comparing it
  // with a double literal.
  MOCK_METHOD(void, SetWindowEffectLevel, (void *, int, int, float), (override));
  MOCK_METHOD(void, SetWindowImage, (void *, const webrtc::VideoFrame &), (override));
  MOCK_METHOD(void, SetAvatar,
              (const std::string &, const webrtc::VideoFrame &, voip2::AvatarType,
               voip::WindowThemeType),
              (override));
  MOCK_METHOD(void, SetWindowText, (void *, const std::string &), (override));
  MOCK_METHOD(void, SetPeerWindowFlag, (void *, const std::string &, bool), (override));
  MOCK_METHOD(void, SetPeerWindowFlag2, (void *, const std::string &, bool), (override));
  MOCK_METHOD(void, SetWindowTheme, (void *, voip::WindowThemeType, bool), (override));
  MOCK_METHOD(void, SetWindowRegion,
              (void *, bool, unsigned, unsigned, unsigned, unsigned, bool, bool), (override));
  MOCK_METHOD(void, ShowFocusPoint, (bool, float, float), (override));
  // The frame is a reference to the caller's object. A test that looks at it after the call has to
  // copy what it needs inside the action.
  MOCK_METHOD(void, OnFrame, (const std::string &, const webrtc::VideoFrame &), (override));
  MOCK_METHOD(void, Die, ());
  ~MockLayoutManager() override { Die(); }
};

// Has no Die(), so its deletion cannot be expected as a call. The header mock_call_stat.h defines
// a class of the same name in this namespace, so a source file includes one of the two headers,
// not both.
class MockCallStat : public voip::call_stat::CallStatInt {
public:
  MOCK_METHOD(int, CreateConferenceCall,
              (const std::string &, const uint8_t *, const std::string &, bool, bool, unsigned),
              (override));
  MOCK_METHOD(int, CreateInvitedPeerCall,
              (const std::string &, const uint8_t *, const std::string &, unsigned), (override));
  MOCK_METHOD(int, CreateConferencePeerCall,
              (const std::string &, const std::string &, const uint8_t *, const std::string &,
               unsigned),
              (override));
  MOCK_METHOD(int, CreateIncomingCall,
              (const std::string &, bool, const uint8_t *, const std::string &, bool), (override));
  MOCK_METHOD(int, CreateOutgoingCall, (const std::string &), (override));
  MOCK_METHOD(int, LookupCall, (const std::string &, const uint8_t *, size_t), (override));
  MOCK_METHOD(void, OnAnswerReceived, (int, voip::call_stat::AnswerCode, bool, const std::string &),
              (override));
  MOCK_METHOD(void, OnAnswerSent, (int, voip::call_stat::AnswerCode, bool, const std::string &),
              (override));
  MOCK_METHOD(void, OnAudioSendChanged, (int, bool), (override));
  MOCK_METHOD(void, OnVideoSendChanged, (int, bool), (override));
  MOCK_METHOD(void, OnCallAccepted, (int), (override));
  MOCK_METHOD(void, OnCallDeclined, (int), (override));
  MOCK_METHOD(void, OnCallEnded, (int, int), (override));
  MOCK_METHOD(void, OnCameraStopped, (), (override));
  MOCK_METHOD(void, OnIceConfigRequested, (int), (override));
  MOCK_METHOD(void, OnAllocationResult, (int, bool), (override));
  MOCK_METHOD(void, OnInviteSent, (int, bool, const std::string &), (override));
  MOCK_METHOD(void, OnSessionGuid, (int, const uint8_t *), (override));
  MOCK_METHOD(void, OnPermissionStatus1, (unsigned), (override));
  MOCK_METHOD(void, OnPermissionStatus2, (unsigned), (override));
  // Field() or Truly() checks single members of the codec; matching the whole struct by value
  // would need an operator== for it.
  MOCK_METHOD(void, OnSendVideoCodec, (const webrtc::VideoCodec &, unsigned, bool), (override));
  MOCK_METHOD(void, OnSendVoiceCodec, (const webrtc::VoiceCodec &, bool), (override));
  MOCK_METHOD(void, OnTransportMsgReceived, (int, const std::string &), (override));
  MOCK_METHOD(void, OnTransportMsgSent, (int, const std::string &), (override));
  MOCK_METHOD(void, OnRingingReceived, (int), (override));
  MOCK_METHOD(void, OnEarlyMedia, (int, int), (override));
  MOCK_METHOD(void, SetAccountId, (const std::string &), (override));
  MOCK_METHOD(void, OnCaptureDeviceStatus,
              (VideoCaptureDeviceType, VideoCaptureDeviceLocation, DeviceStatusCode), (override));
  MOCK_METHOD(void, OnCaptureDeviceValue, (int), (override));
  MOCK_METHOD(void, EnablePublisher,
              (bool, const std::string &, const std::string &, const std::string &), (override));
  MOCK_METHOD(void, SetProxySettings,
              (int, const std::string &, const std::string &, const std::string &), (override));
  // The record is matched by address; Pointee or an action has to look inside it during the call.
  MOCK_METHOD(void, OnEarlySessionEnd, (voip::call_stat::CallRecord *, bool), (override));
  MOCK_METHOD(void, OnAudioDeviceStatus, (DeviceStatusCode), (override));
  MOCK_METHOD(void, OnAudioDevicePath, (AudioDevicePathCode), (override));
  MOCK_METHOD(void, OnAudioDeviceText, (const std::string &), (override));
  MOCK_METHOD(void, SetPeerValue, (const std::string &, unsigned, const std::string &), (override));
  MOCK_METHOD(void, SetInfo, (const std::string &), (override));
  MOCK_METHOD(void, SetPair, (const std::string &, const std::string &), (override));
  MOCK_METHOD(void, OnNetworkType, (int), (override));
  MOCK_METHOD(void, OnNetworkFlag, (bool), (override));
  MOCK_METHOD(void, OnMaskLoadStatus, (const std::string &, int), (override));
  MOCK_METHOD(void, OnMaskState, (bool), (override));
  MOCK_METHOD(void, OnMaskFlag, (bool), (override));
  MOCK_METHOD(void, AddHistogram,
              (int, const std::string &, const std::vector<int> &, const std::vector<int> &,
               const voip::call_stat::CallStatInt::HistogramInfo &),
              (override));
  MOCK_METHOD(void, SetCallProxyType, (int, int), (override));
  MOCK_METHOD(void, MarkActiveCalls, (), (override));
  MOCK_METHOD(void, OnDeviceText1, (const std::string &), (override));
  MOCK_METHOD(void, SetValueTextAll, (int, const std::string &), (override));
  MOCK_METHOD(void, OnVideoEncoderCheck, (const webrtc::VideoEncoderStat &), (override));
  MOCK_METHOD(void, ReportVideoChannelStats, (int, const voip::VideoChannelStats &), (override));
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_MOCK_COMPONENTS_H_
