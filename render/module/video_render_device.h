// The GL side of a render module: one device per view (frame begin and end, the post-filter) and
// one stream per drawn render id. Made, used and destroyed on the view's draw thread with its
// GL context current.
#ifndef RENDER_MODULE_VIDEO_RENDER_DEVICE_H_
#define RENDER_MODULE_VIDEO_RENDER_DEVICE_H_

#include <cstdint>
#include <memory>
#include <string>

#include "render/module/render_item_interfaces.h"
#include "video/coding/video_frame.h"

namespace webrtc {

class VideoRenderDevice {
public:
  enum BeginResult : int32_t {
    kBeginFailed = 0,
    kBeginReady = 1,
    kBeginContextLost = 2, // every GL object is gone
  };
  virtual ~VideoRenderDevice() = default;
  virtual int32_t BeginFrame(void *window, uint32_t width, uint32_t height) = 0;
  virtual void EndFrame() = 0;
  virtual void SetParams(const std::string &text) { (void)text; }
};

class VideoRenderStream {
public:
  virtual ~VideoRenderStream() = default;
  // Draws `frame` by `entry` (the corner radius in `entry.extra`); false when nothing was drawn.
  virtual bool DrawFrame(int32_t device_result, const VideoFrame &frame, bool frame_changed,
                         const RenderPlacement &entry, float view_width, float view_height) = 0;
};

// What the module's device proxy makes its GL objects with; either may answer null.
struct RenderDeviceMakers {
  std::unique_ptr<VideoRenderDevice> (*make_device)();
  std::unique_ptr<VideoRenderStream> (*make_stream)();
};

} // namespace webrtc

#endif // RENDER_MODULE_VIDEO_RENDER_DEVICE_H_
