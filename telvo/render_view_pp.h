// The 3D build's platform render view: draws the composed view into the page's 3D context and
// swaps, the swap's completion pacing the next step; without a context it retries every
// 1000 / frame rate ms. The view size is read once at the start of each step, so a frame is
// drawn, and swapped, at one size. Init, StartRender and StopRender run on the render module's
// thread, Draw on "draw".
#ifndef TELVO_RENDER_VIEW_PP_H_
#define TELVO_RENDER_VIEW_PP_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "render/draw_scheduler.h"
#include "render/video_render_interfaces.h"
#include "telvo/view_handle.h"

namespace webrtc {

class RenderViewPP : public PlatformSpecificRenderView, public DrawTarget {
public:
  RenderViewPP(RenderViewCallback *callback, void *context);
  ~RenderViewPP() override;
  RenderViewPP(const RenderViewPP &) = delete;
  RenderViewPP &operator=(const RenderViewPP &) = delete;

  void *StartRender() override;
  bool StopRender() override;
  int32_t OnWindowEvent(int32_t event) override { return callback_->OnWindowEvent(event); }
  bool Init(void *handle, int32_t suggested_frame_rate) override;
  bool RunWithCurrentContext(const std::function<void()> &work) override;

  void Draw(DrawScheduler &scheduler, bool stopped, bool resizing) override;

private:
  class Handle : public DrawHandle {
  public:
    explicit Handle(ViewHandle *view) : view_(view) {}
    bool RemovePending() const override { return view_->removePending; }
    pp::CompletionCallback *RemoveCallback() const override { return view_->removeCallback; }

  private:
    ViewHandle *view_;
  };

  RenderViewCallback *const callback_;
  std::mutex lock_;
  ViewHandle *view_ = nullptr;
  std::unique_ptr<Handle> handle_;
  std::unique_ptr<DrawScheduler> scheduler_;
  bool render_done_ = false; // draw thread only
};

// What the build gives SetPlatformRenderViewMaker.
std::unique_ptr<PlatformSpecificRenderView> MakeRenderViewPP(RenderViewCallback *callback,
                                                             void *context);

} // namespace webrtc

#endif // TELVO_RENDER_VIEW_PP_H_
