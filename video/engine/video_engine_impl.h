// One video engine: its shared state and the four sub-interfaces handed out by GetInterface.
// Created and deleted on the call engine's worker thread.
#ifndef VIDEO_ENGINE_VIDEO_ENGINE_IMPL_H_
#define VIDEO_ENGINE_VIDEO_ENGINE_IMPL_H_

#include "video/engine/video_engine.h"
#include "video/engine/vie_base_impl.h"
#include "video/engine/vie_capture_impl.h"
#include "video/engine/vie_codec_impl.h"
#include "video/engine/vie_rtp_rtcp_impl.h"
#include "video/engine/vie_shared_data.h"

namespace webrtc {

class VideoEngineImpl : public VideoEngine, public ViESharedData {
public:
  VideoEngineImpl(VideoEngineObserver *owner, talk_base::Thread *network, ViEEngineParts parts);
  ~VideoEngineImpl() override;

  // Engines alive in this process.
  static int LiveCount();

  ViEBaseImpl &base() { return base_; }
  ViECodecImpl &codec() { return codec_; }
  ViECaptureImpl &capture() { return capture_; }
  ViERTP_RTCPImpl &rtp_rtcp() { return rtp_rtcp_; }
  // True while any sub-interface is held.
  bool InterfacesHeld();

private:
  ViECodecImpl codec_;
  ViECaptureImpl capture_;
  ViERTP_RTCPImpl rtp_rtcp_;
  ViEBaseImpl base_;
};

} // namespace webrtc

#endif // VIDEO_ENGINE_VIDEO_ENGINE_IMPL_H_
