// The software build's platform render view: draws the composed view off screen into a
// framebuffer texture on the instance's EGL context, reads it back, turns it upright and hands
// it to the page through a 2D image and a flush, whose completion paces the next step. A frame has
// the size of the 2D surface it goes to, which changes only while drawing is paused for a resize.
// Init, StartRender and StopRender run on the render module's thread, Draw on "draw".
#ifndef TELVO_SOFT_RENDER_VIEW_PP_H_
#define TELVO_SOFT_RENDER_VIEW_PP_H_

#include <GLES2/gl2.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/pepper/rect.h"
#include "render/draw_scheduler.h"
#include "render/video_render_interfaces.h"
#include "telvo/soft/page_view_handle.h"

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
  // The scheduler's view of the page handle's flags and callbacks.
  class Handle : public DrawHandle {
  public:
    explicit Handle(PageViewHandle *page) : page_(page) {}
    bool RemovePending() const override { return page_->removePending; }
    pp::CompletionCallback *RemoveCallback() const override { return page_->removeCallback; }
    bool ResizePending() const override { return page_->resizePending; }
    pp::CompletionCallback *ResizeCallback() const override { return page_->resizeCallback; }
    void SetResumeCallback(pp::CompletionCallback *callback) override {
      page_->resumeCallback = callback;
    }

  private:
    PageViewHandle *page_;
  };

  bool MakeCurrent() const;
  bool EnsureTarget();
  void DeleteTarget();
  void Present(DrawScheduler &scheduler);

  RenderViewCallback *const callback_;
  std::mutex lock_;
  PageViewHandle *page_ = nullptr;
  std::unique_ptr<Handle> handle_;
  std::unique_ptr<DrawScheduler> scheduler_;
  // Draw thread only.
  bool render_done_ = false;
  pp::Size size_;
  GLuint framebuffer_ = 0;
  GLuint color_texture_ = 0;
  pp::Size target_size_;
};

// What the build gives SetPlatformRenderViewMaker.
std::unique_ptr<PlatformSpecificRenderView> MakeRenderViewPP(RenderViewCallback *callback,
                                                             void *context);

} // namespace webrtc

#endif // TELVO_SOFT_RENDER_VIEW_PP_H_
