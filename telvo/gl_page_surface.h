// The 3D build's page side of a render view: frames are drawn into the page's 3D context and
// swapped, the swap's completion pacing the next step; a step with nothing new swaps nothing and
// looks again a display refresh later; without a context the step retries every
// 1000 / frame rate ms. The view size is read once at the start of each step, so a frame is
// drawn, and swapped, at one size. Draw runs on "draw".
#ifndef TELVO_GL_PAGE_SURFACE_H_
#define TELVO_GL_PAGE_SURFACE_H_

#include <functional>
#include <memory>

#include "render/module/render_view_pp.h"
#include "telvo/view_handle.h"

namespace webrtc {

class GlPageSurface : public PageSurface {
public:
  explicit GlPageSurface(ViewHandle *view) : view_(view) {}

  bool RemovePending() const override { return view_->removePending; }
  pp::CompletionCallback *RemoveCallback() const override { return view_->removeCallback; }
  void *View() const override { return view_; }
  pp::MessageLoop *DrawLoop() const override { return view_->drawLoop; }
  bool RunWithCurrentContext(const std::function<void()> &work) override;
  void Draw(DrawScheduler &scheduler, bool stopped, bool resizing, const Render &render) override;

private:
  ViewHandle *const view_;
  // The context generation the previous step drew in; draw thread only.
  uint32_t drawnGeneration_ = 0;
  // The context whose last swap the page took, 0 after a refused one; draw thread only.
  PP_Resource shown_context_ = 0;
};

// What the build gives SetPlatformRenderViewMaker: a RenderViewPP over a GlPageSurface.
std::unique_ptr<PlatformSpecificRenderView> MakeRenderViewPP(RenderViewCallback *callback,
                                                             void *context);

} // namespace webrtc

#endif // TELVO_GL_PAGE_SURFACE_H_
