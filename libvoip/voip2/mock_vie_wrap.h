// A GMock double of the engine's video engine wrapper. For the engine's tests.
#ifndef LIBVOIP_VOIP2_MOCK_VIE_WRAP_H_
#define LIBVOIP_VOIP2_MOCK_VIE_WRAP_H_

#include <gmock/gmock.h>

#include <cstdint>

#include "libvoip/voip2/vie_wrap.h"

namespace voip2 {

class MockViEWrap : public voip::ViEWrap {
public:
  MOCK_METHOD(bool, Init, (webrtc::ViEMaskObserver *), (override));
  MOCK_METHOD(int, SetVoiceEngine, (webrtc::VoiceEngine *), (override));
  MOCK_METHOD(int, NumberOfCodecs, (), (override));
  MOCK_METHOD(int, GetCodec, (int, webrtc::VideoCodec *), (override));
  MOCK_METHOD(int, SetSendCodec, (const webrtc::VideoCodec &, uint32_t), (override));
  MOCK_METHOD(int, SetRecordingCallback, (webrtc::ViERecordingCallback *), (override));
  MOCK_METHOD(int, CreateVideoChannel, (webrtc::VideoChannelObserver *, webrtc::ViEFrameCallback *),
              (override));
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

} // namespace voip2

#endif // LIBVOIP_VOIP2_MOCK_VIE_WRAP_H_
