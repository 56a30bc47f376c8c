// The receiver of raw pictures one after another: captured frames on their way to the engine,
// decoded frames on their way to the windows that show them.
#ifndef VIDEO_CODING_FRAME_CALLBACK_H_
#define VIDEO_CODING_FRAME_CALLBACK_H_

#include "video/coding/video_frame.h"

namespace webrtc {

class ViEFrameCallback {
public:
  virtual void DeliverFrame(const VideoFrame &frame) = 0;

protected:
  virtual ~ViEFrameCallback() = default;
};

} // namespace webrtc

#endif // VIDEO_CODING_FRAME_CALLBACK_H_
