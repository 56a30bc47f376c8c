// The GL side of a render module: starts and stops the view, and draws each composed frame
// through one render device and one GL stream per render id. Start and Stop run on the module's
// thread, Draw on the view's draw thread, which is also where the GL objects live.
#ifndef RENDER_MODULE_VIDEO_RENDER_DEVICE_PROXY_H_
#define RENDER_MODULE_VIDEO_RENDER_DEVICE_PROXY_H_

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "render/module/render_item_interfaces.h"
#include "render/module/render_view.h"
#include "render/module/video_render_device.h"
#include "video/coding/video_frame.h"

namespace webrtc {

// One entry of a frame's draw list.
struct DrawItem {
  uint32_t render_id = 0;
  const VideoFrame *frame = nullptr;
  RenderPlacement placement;
  bool changed = false;
};

class VideoRenderDeviceProxy {
public:
  explicit VideoRenderDeviceProxy(const RenderDeviceMakers &makers);
  virtual ~VideoRenderDeviceProxy();
  VideoRenderDeviceProxy(const VideoRenderDeviceProxy &) = delete;
  VideoRenderDeviceProxy &operator=(const VideoRenderDeviceProxy &) = delete;

  bool Start(RenderView &view);
  // Stops the view (false when its draw thread did not answer in time), then releases the GL
  // objects here with the view's context current. A frame drawn meanwhile finds the proxy
  // stopped, releases them on the draw thread and tells the view to stop asking.
  bool Stop(RenderView &view);
  // Kept for every later device; the current one takes it at its next frame.
  void SetParams(const std::string &text);
  // Draw thread, the view's new context current: the device and streams of the old one are
  // made again at the next frame.
  void ContextReplaced();
  // False from the stop on; the next Draw then lets go of the GL objects and stops the view.
  bool Started();
  // Draw thread. False when nothing was drawn; `*stop` is set once the proxy was stopped.
  bool Draw(uint32_t width, uint32_t height, const std::vector<DrawItem> &items, bool *stop);

private:
  void ReleaseGlObjects();

  const RenderDeviceMakers makers_;
  std::mutex lock_; // guards started_, params_ and params_changed_
  bool started_ = false;
  // Draw thread only, except for the no-wait stop after the view stopped.
  std::unique_ptr<VideoRenderDevice> device_;
  std::map<uint32_t, std::unique_ptr<VideoRenderStream>> gl_streams_;
  void *handle_ = nullptr;
  std::string params_;
  bool params_changed_ = false;
};

} // namespace webrtc

#endif // RENDER_MODULE_VIDEO_RENDER_DEVICE_PROXY_H_
