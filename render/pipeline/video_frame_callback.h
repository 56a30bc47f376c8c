// The media side's way of handing over a peer's decoded pictures: one call per frame, with the
// peer's name, on the thread that delivers the frame.
#ifndef RENDER_PIPELINE_VIDEO_FRAME_CALLBACK_H_
#define RENDER_PIPELINE_VIDEO_FRAME_CALLBACK_H_

#include <string>

#include "video/coding/video_frame.h"

namespace layout {

class VideoFrameCallback {
public:
  // The frame belongs to the caller and is valid only for the call.
  virtual void OnVideoFrame(const std::string &peer_name, const webrtc::VideoFrame &frame) = 0;

protected:
  virtual ~VideoFrameCallback() = default;
};

} // namespace layout

#endif // RENDER_PIPELINE_VIDEO_FRAME_CALLBACK_H_
