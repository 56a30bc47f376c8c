// The module's view of one page view: owns the view's platform part and forwards to it. Made and
// used on the render factory's thread.
#ifndef RENDER_MODULE_RENDER_VIEW_H_
#define RENDER_MODULE_RENDER_VIEW_H_

#include <cstdint>
#include <functional>
#include <memory>

#include "render/module/video_render_interfaces.h"

namespace webrtc {

class RenderView : public WindowEventsHandler {
public:
  // Calls the callback's OnViewReady once the platform part exists.
  RenderView(std::unique_ptr<PlatformSpecificRenderView> platform_view, void *handle,
             RenderViewCallback *callback);
  RenderView(const RenderView &) = delete;
  RenderView &operator=(const RenderView &) = delete;

  void *Start() { return platform_view_->StartRender(); }
  bool Stop() { return platform_view_->StopRender(); }
  int32_t OnWindowEvent(int32_t event) override { return platform_view_->OnWindowEvent(event); }
  bool RunWithCurrentContext(const std::function<void()> &work) {
    return platform_view_->RunWithCurrentContext(work);
  }
  bool Init(int32_t suggested_frame_rate) {
    return platform_view_->Init(handle_, suggested_frame_rate);
  }
  void *handle() const { return handle_; }

private:
  std::unique_ptr<PlatformSpecificRenderView> platform_view_;
  void *const handle_;
};

// Makes the platform part of a view; null when it cannot. `context` is kept and not used.
using PlatformRenderViewMaker =
    std::unique_ptr<PlatformSpecificRenderView> (*)(RenderViewCallback *callback, void *context);

// Each plugin sets its own render view when it loads; until then no view is made. Any thread.
void SetPlatformRenderViewMaker(PlatformRenderViewMaker maker);

// A started-up view for `handle`, or null when its platform part cannot be made or initialised.
std::unique_ptr<RenderView> CreateRenderView(void *handle, RenderViewCallback *callback,
                                             void *mouse_handler);

// The same over a given platform part (tests and CreateRenderView).
std::unique_ptr<RenderView>
CreateRenderViewOver(std::unique_ptr<PlatformSpecificRenderView> platform_view, void *handle,
                     RenderViewCallback *callback);

} // namespace webrtc

#endif // RENDER_MODULE_RENDER_VIEW_H_
