// GMock doubles of the video engine's sub-interfaces, for the tests of the video holder and the
// camera manager.
#ifndef LIBVOIP_VOIP2_MOCK_VIE_INTERFACES_H_
#define LIBVOIP_VOIP2_MOCK_VIE_INTERFACES_H_

#include <gmock/gmock.h>

#include "video/engine/vie_base.h"
#include "video/engine/vie_capture.h"
#include "video/engine/vie_codec.h"
#include "video/engine/vie_rtp_rtcp.h"

namespace webrtc {

class MockViEBase : public ViEBase {
public:
  MOCK_METHOD(int, Release, (), (override));
  MOCK_METHOD(int, Init, (ViEMaskObserver *), (override));
  MOCK_METHOD(int, SetVoiceEngine, (VoiceEngine *), (override));
  MOCK_METHOD(int, CreateChannel, (VideoChannelObserver *, ViEFrameCallback *), (override));
  MOCK_METHOD(int, DeleteChannel, (int), (override));
  MOCK_METHOD(int, ConnectAudioChannel, (int, int), (override));
  MOCK_METHOD(int, DisconnectAudioChannel, (int), (override));
  MOCK_METHOD(int, StartSend, (int), (override));
  MOCK_METHOD(int, StopSend, (int), (override));
  MOCK_METHOD(int, LastError, (), (override));
  MOCK_METHOD(int, SetReceiveOption, (int, uint32_t), (override));
  MOCK_METHOD(int, GetReceiveStatistics, (int, JitterAndLostStatistics &, VideoDecoderStatistics &),
              (override));
  MOCK_METHOD(void, GetRtpStatistics,
              (int, BwEstimatorStatisticReport &, VideoRetransmitStatistics &), (override));
};

class MockViECodec : public ViECodec {
public:
  MOCK_METHOD(int, Release, (), (override));
  MOCK_METHOD(int, NumberOfCodecs, (), (override));
  MOCK_METHOD(int, GetCodec, (int, VideoCodec &), (override));
  MOCK_METHOD(int, SetSendCodec, (const VideoCodec &, uint32_t), (override));
};

class MockViERTP_RTCP : public ViERTP_RTCP {
public:
  MOCK_METHOD(int, Release, (), (override));
  MOCK_METHOD(int, ReceivedRTPPacket, (int, const void *, unsigned), (override));
  MOCK_METHOD(void, GetRtpStatistics,
              (int, BwEstimatorStatisticReport &, VideoRetransmitStatistics &), (override));
};

class MockViECapture : public ViECapture {
public:
  MOCK_METHOD(int, Release, (), (override));
  MOCK_METHOD(int, RegisterObserver, (ViECaptureDeviceObserver *), (override));
  MOCK_METHOD(int, DeregisterObserver, (), (override));
  MOCK_METHOD(int, RegisterFrameCallback, (ViEFrameCallback *), (override));
  MOCK_METHOD(int, DeregisterFrameCallback, (), (override));
  MOCK_METHOD(int, SetRecordingCallback, (ViERecordingCallback *), (override));
  MOCK_METHOD(int, NumberOfCaptureDevices, (), (override));
  MOCK_METHOD(int, GetCaptureDevice, (int, char *, char *), (override));
  MOCK_METHOD(bool, GetDeviceKind, (const char *, int *), (override));
  MOCK_METHOD(int, GetDeviceValues, (const char *, int *, int *), (override));
  MOCK_METHOD(int, AllocateCaptureDevice, (const char *), (override));
  MOCK_METHOD(int, ReleaseCaptureDevice, (), (override));
  MOCK_METHOD(int, StartCapture, (uint32_t, uint32_t, uint32_t, uint32_t), (override));
  MOCK_METHOD(int, StopCapture, (), (override));
  MOCK_METHOD(int, SetOutputSize, (uint32_t, uint32_t), (override));
  MOCK_METHOD(int, SetRotation, (int), (override));
  MOCK_METHOD(int, SetDeviceFlags, (uint32_t, uint32_t, uint8_t), (override));
  MOCK_METHOD(int, SetCodecOption, (uint8_t), (override));
  MOCK_METHOD(int, SetCaptureMode, (int), (override));
  MOCK_METHOD(int, SetCaptureFlag, (bool), (override));
  MOCK_METHOD(int, SetPointerPosition, (double, double), (override));
  MOCK_METHOD(int, PointerEvent, (int, double, double), (override));
  MOCK_METHOD(int, LoadMask, (const char *), (override));
  MOCK_METHOD(int, SetMaskText, (const char *), (override));
  MOCK_METHOD(int, SetMaskOption, (bool), (override));
  MOCK_METHOD(void, GetMaskPaths, (std::string &, std::string &, std::string &, bool &),
              (override));
};

} // namespace webrtc

#endif // LIBVOIP_VOIP2_MOCK_VIE_INTERFACES_H_
