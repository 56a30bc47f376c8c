// The engine's holder of the video engine's sub-interfaces, with the channel operations of the
// media channels. Created and used on "voip.w"; received packets come on "network".
#ifndef LIBVOIP_VOIP2_VIE_WRAP_H_
#define LIBVOIP_VOIP2_VIE_WRAP_H_

#include <cstdint>

#include "libvoip/transport_manager/media_engine_channels.h"
#include "video/engine/video_engine.h"
#include "video/engine/vie_capture.h"

namespace webrtc {
class VoiceEngine;
} // namespace webrtc

namespace voip {

class ViEWrap : public ViEWrapChannels {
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
  // Every captured frame for recording; null removes the callback.
  virtual int SetRecordingCallback(webrtc::ViERecordingCallback *callback) = 0;
};

} // namespace voip

#endif // LIBVOIP_VOIP2_VIE_WRAP_H_
