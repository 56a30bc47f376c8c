// The composer behind one call window: keeps the window's render streams, and on every frame of
// its view's draw thread asks each stream's feedback where to draw, sorts the draw entries by
// depth and draws them through its device proxy. Streams and rendering are driven from the
// render factory's thread; Render runs on the draw thread.
#ifndef RENDER_MODULE_VIDEO_MODULE_RENDER_IMPL_H_
#define RENDER_MODULE_VIDEO_MODULE_RENDER_IMPL_H_

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "base/critical_section_wrapper.h"
#include "render/module/last_drawn_frame.h"
#include "render/module/render_view.h"
#include "render/module/video_data_sink.h"
#include "render/module/video_render_device.h"
#include "render/module/video_render_device_proxy.h"
#include "render/module/video_render_interfaces.h"

namespace webrtc {

// How a module makes its view and its GL objects.
struct RenderModuleParts {
  std::unique_ptr<RenderView> (*make_view)(void *handle, RenderViewCallback *callback,
                                           void *mouse_handler);
  RenderDeviceMakers devices;
};

class VideoModuleRenderImpl : public VideoRenderModule, public RenderViewCallback {
public:
  // Without a handle the module has no view (HasView false).
  VideoModuleRenderImpl(void *handle, void *mouse_handler, CriticalSectionWrapper *shared_lock,
                        const RenderModuleParts &parts);
  ~VideoModuleRenderImpl() override;
  VideoModuleRenderImpl(const VideoModuleRenderImpl &) = delete;
  VideoModuleRenderImpl &operator=(const VideoModuleRenderImpl &) = delete;

  bool StartRender() override;
  // Not on the draw thread (it waits for it).
  bool StopRender() override;
  VideoRenderCallback *AddRenderStream(uint32_t render_id, VideoRenderFeedback *feedback,
                                       const std::string &name) override;
  void DeleteRenderStream(uint32_t render_id) override;
  int32_t GetViewSize(uint32_t *width, uint32_t *height) override;
  void SetRenderParams(const std::string &text) override;
  bool HasView() override { return view_ != nullptr; }

  RenderResult Render(uint32_t width, uint32_t height, bool redraw) override;
  void OnContextReplaced() override;
  int32_t OnWindowEvent(int32_t event) override;
  void OnViewReady() override;
  void EnterSharedLock() override;
  void LeaveSharedLock() override;

private:
  // Guards streams_, width_, height_, last_drawn_ and a whole Render.
  std::recursive_mutex streams_lock_;
  std::map<uint32_t, std::unique_ptr<VideoDataSink>> streams_;
  LastDrawnFrame last_drawn_;
  // New parameters change the frame's look; set on the module's thread, taken by Render.
  std::atomic<bool> params_changed_{false};
  // Guards the three flags and the proxy's start, stop and parameters.
  std::recursive_mutex view_lock_;
  std::unique_ptr<VideoRenderDeviceProxy> proxy_;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  std::unique_ptr<RenderView> view_;
  bool render_wanted_ = false;
  bool view_ready_ = false;
  CriticalSectionWrapper *const shared_lock_;
};

// The render factory's creator: a module over the plugin's own render view, or null when the
// handle gives no view.
VideoRenderModule *CreateVideoRenderModule(void *handle, void *mouse_handler, void *reserved,
                                           CriticalSectionWrapper *shared_lock);

} // namespace webrtc

#endif // RENDER_MODULE_VIDEO_MODULE_RENDER_IMPL_H_
