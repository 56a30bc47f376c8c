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
  // The same for a frame its caller is done with: the callback may take its buffer (leaving one
  // of its own or an empty frame behind) instead of copying the pixels.
  virtual void TakeFrame(VideoFrame &frame) { DeliverFrame(frame); }

protected:
  virtual ~ViEFrameCallback() = default;
};

} // namespace webrtc

#endif // VIDEO_CODING_VIE_FRAME_CALLBACK_H_
