// The engine's holder of the video engine's sub-interfaces. Created and used on "voip.w".
#ifndef LIBVOIP_VOIP2_VIE_WRAP_H_
#define LIBVOIP_VOIP2_VIE_WRAP_H_

namespace webrtc {
class ViEMaskObserver;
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
};

} // namespace voip

#endif // LIBVOIP_VOIP2_VIE_WRAP_H_
