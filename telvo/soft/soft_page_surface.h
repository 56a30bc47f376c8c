// The software build's page side of a render view: draws the composed view off screen into a
// framebuffer texture on the instance's EGL context, reads it back, turns it upright and hands
// it to the page through a 2D image and a flush, whose completion paces the next step; a step with
// nothing new draws, reads back and flushes nothing and looks again a display refresh later. A
// frame has the size of the 2D surface it goes to, which changes only while drawing is paused for a
// resize. Draw runs on "draw".
#ifndef TELVO_SOFT_SOFT_PAGE_SURFACE_H_
#define TELVO_SOFT_SOFT_PAGE_SURFACE_H_

#include <GLES2/gl2.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/pepper/rect.h"
#include "render/module/render_view_pp.h"
#include "telvo/soft/page_view_handle.h"

namespace webrtc {

class SoftPageSurface : public PageSurface {
public:
  explicit SoftPageSurface(PageViewHandle *page) : page_(page) {}
  // The drawing has ended before (the view's scheduler goes first).
  ~SoftPageSurface() override;

  bool RemovePending() const override { return page_->removePending; }
  pp::CompletionCallback *RemoveCallback() const override { return page_->removeCallback; }
  bool ResizePending() const override { return page_->resizePending; }
  pp::CompletionCallback *ResizeCallback() const override { return page_->resizeCallback; }
  void SetResumeCallback(pp::CompletionCallback *callback) override {
    page_->resumeCallback = callback;
  }
  void *View() const override { return page_; }
  pp::MessageLoop *DrawLoop() const override {
    return page_->drawLoop != nullptr ? *page_->drawLoop : nullptr;
  }
  int32_t FrameRate() const override { return page_->frameRate; }
  bool RunWithCurrentContext(const std::function<void()> &work) override;
  void Draw(DrawScheduler &scheduler, bool stopped, bool resizing, const Render &render) override;

private:
  bool MakeCurrent() const;
  bool EnsureTarget();
  void DeleteTarget();
  // False when the frame did not reach the page (the next step is posted either way).
  bool Present(DrawScheduler &scheduler);

  PageViewHandle *const page_;
  // Draw thread only.
  pp::Size size_;
  GLuint framebuffer_ = 0;
  GLuint color_texture_ = 0;
  pp::Size target_size_;
  // Whether the target's frame was handed to the page, and to which 2D surface.
  bool target_shown_ = false;
  PP_Resource shown_graphics_ = 0;
};

// What the build gives SetPlatformRenderViewMaker: a RenderViewPP over a SoftPageSurface.
std::unique_ptr<PlatformSpecificRenderView> MakeRenderViewPP(RenderViewCallback *callback,
                                                             void *context);

} // namespace webrtc

#endif // TELVO_SOFT_SOFT_PAGE_SURFACE_H_
