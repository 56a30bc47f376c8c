// One render stream of a module: its item pushes pictures in on any thread, the module's draw
// thread takes the newest one out. Pictures move by buffer swaps, never by pixel copies.
#ifndef RENDER_MODULE_VIDEO_DATA_SINK_H_
#define RENDER_MODULE_VIDEO_DATA_SINK_H_

#include <cstdint>
#include <mutex>

#include "render/module/render_item_interfaces.h"
#include "render/module/video_render_interfaces.h"
#include "video/coding/video_frame.h"

namespace webrtc {

class VideoDataSink : public VideoRenderCallback {
public:
  explicit VideoDataSink(VideoRenderFeedback *feedback) : feedback_(feedback) {}
  VideoDataSink(const VideoDataSink &) = delete;
  VideoDataSink &operator=(const VideoDataSink &) = delete;

  int32_t RenderFrame(VideoFrame &frame) override;

  // Draw thread: the picture to draw now (the feedback's replacement, or the newest pushed one),
  // null when it has neither pixels nor a native handle. `changed`: new since the last draw.
  const VideoFrame *TakeFrameToDraw(uint32_t render_id, bool *changed);

  VideoRenderFeedback *feedback() const { return feedback_; }

private:
  std::mutex lock_; // guards pending_ and frame_pending_
  VideoFrame pending_{kVideoUnknown};
  bool frame_pending_ = false;
  VideoFrame current_;
  VideoFrame hook_;
  VideoRenderFeedback *const feedback_;
};

} // namespace webrtc

#endif // RENDER_MODULE_VIDEO_DATA_SINK_H_
