// GMock doubles of the voice and video engines, whose tests only watch their deletion. For the
// engine's tests.
#ifndef LIBVOIP_VOIP2_MOCK_ENGINES_H_
#define LIBVOIP_VOIP2_MOCK_ENGINES_H_

#include <gmock/gmock.h>

#include "audio/voice_engine/voice_engine.h"
#include "video/engine/video_engine.h"

namespace voip2 {

class MockVoiceEngine : public webrtc::VoiceEngine {
public:
  MOCK_METHOD(void, Die, ());
  ~MockVoiceEngine() override { Die(); }
};

class MockVideoEngine : public webrtc::VideoEngine {
public:
  MOCK_METHOD(void, Die, ());
  ~MockVideoEngine() override { Die(); }
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_MOCK_ENGINES_H_
