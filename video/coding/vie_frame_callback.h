// The receiver of raw pictures one at a time: the capture's frame callback, the media channel on
// the receive side, and the render windows' channels behind the render manager. Called on the
// thread that delivers the frames.
#ifndef VIDEO_CODING_VIE_FRAME_CALLBACK_H_
#define VIDEO_CODING_VIE_FRAME_CALLBACK_H_

#include "video/coding/video_frame.h"

namespace webrtc {

// The frame is valid only for the call.
class ViEFrameCallback {
public:
  virtual void DeliverFrame(const VideoFrame &frame) = 0;

protected:
  virtual ~ViEFrameCallback() = default;
};

} // namespace webrtc

#endif // VIDEO_CODING_VIE_FRAME_CALLBACK_H_
