// The engine's holder of the video engine's sub-interfaces. Created and used on "voip.w".
#ifndef LIBVOIP_VOIP2_VIE_WRAP_H_
#define LIBVOIP_VOIP2_VIE_WRAP_H_

#include <cstdint>

#include "video/engine/video_engine.h"

namespace webrtc {
class VoiceEngine;
} // namespace webrtc

namespace voip {

class ViEWrap {
public:
  virtual ~ViEWrap() = default;
  // True when the video engine accepts the mask observer.
  virtual bool Init(webrtc::ViEMaskObserver *mask_observer) = 0;
  // Attaches the voice engine; null detaches it. The video engine's result.
  virtual int SetVoiceEngine(webrtc::VoiceEngine *voice_engine) = 0;
  // The video engine's codec list and its send codec (negative on failure).
  virtual int NumberOfCodecs() = 0;
  virtual int GetCodec(int index, webrtc::VideoCodec *codec) = 0;
  virtual int SetSendCodec(const webrtc::VideoCodec &codec, uint32_t fps) = 0;
};

} // namespace voip

#endif // LIBVOIP_VOIP2_VIE_WRAP_H_
