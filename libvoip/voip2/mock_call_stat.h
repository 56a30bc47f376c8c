// A GMock double of the call statistics. For the engine's tests.
#ifndef LIBVOIP_VOIP2_MOCK_CALL_STAT_H_
#define LIBVOIP_VOIP2_MOCK_CALL_STAT_H_

#include <gmock/gmock.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "libvoip/src/call_stat/call_stat_int.h"

namespace voip2 {

// Stands in for the call statistics so that a test can expect, order and answer the calls made to
// them. GMock generates the methods, and they keep no call state: a number returned by a Create
// method is neither remembered nor checked when a later event passes an int. Without an action,
// the int methods return 0 and the void ones do nothing. Expectations must be set before the code
// under test runs, and are checked when the double is destroyed. The override on each method
// breaks the build if its signature stops matching CallStatInt.
class MockCallStat : public voip::call_stat::CallStatInt {
public:
  // The Create methods all give 0 until told otherwise, so two calls look alike to the code under
  // test. With Return(1) for one and Return(2) for the next, an expectation such as
  // OnCallAccepted(2) can pick out the second, if that number is passed back.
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
  // A pointer argument is matched by address, not by content. To compare the bytes, combine it
  // with the length: With(Args<1, 2>(ElementsAreArray(expected))).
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
  // No length comes with this pointer, so a matcher that reads the bytes must know how many there
  // are.
  MOCK_METHOD(void, OnSessionGuid, (int, const uint8_t *), (override));
  MOCK_METHOD(void, OnPermissionStatus1, (unsigned), (override));
  MOCK_METHOD(void, OnPermissionStatus2, (unsigned), (override));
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
  // The three strings share one type, so swapping two of them still compiles; distinct values in
  // the expectation catch it.
  MOCK_METHOD(void, SetProxySettings,
              (int, const std::string &, const std::string &, const std::string &), (override));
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
  // Both vectors have the same type. ElementsAre checks content and order: ElementsAre(1, 2)
  // rejects {2, 1}.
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

#endif // LIBVOIP_VOIP2_MOCK_CALL_STAT_H_
