// The page render view both plugin builds share: it owns the view's draw scheduler ("draw") and,
// in each drawing step, has the module compose the view until the module is done with it. What
// a build differs in (its view record, the context a frame is drawn in, the way a frame goes to
// the page) is the PageSurface it is made with. Init, StartRender and StopRender run on the
// render module's thread, Draw on "draw".
#ifndef RENDER_MODULE_RENDER_VIEW_PP_H_
#define RENDER_MODULE_RENDER_VIEW_PP_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/pepper/message_loop.h"
#include "platform/pepper/rect.h"
#include "render/module/draw_scheduler.h"
#include "render/module/video_render_interfaces.h"

namespace webrtc {

// One build's page side of a render view; the scheduler reads it as the view's handle.
class PageSurface : public DrawHandle {
public:
  ~PageSurface() override = default;

  // The page's view record, which StartRender answers.
  virtual void *View() const = 0;
  // The loop the drawing runs on; null while the view has none.
  virtual pp::MessageLoop *DrawLoop() const = 0;
  // Frames a second the drawing aims at; outside 1..60 the scheduler's default.
  virtual int32_t FrameRate() const { return 0; }
  // As PlatformSpecificRenderView::RunWithCurrentContext.
  virtual bool RunWithCurrentContext(const std::function<void()> &work) = 0;
  // One drawing step: with the context current and the frame's target bound, `render` composes
  // the view at the frame's size, told whether the context is another than the previous step's
  // (whose GL objects went with it), and to draw even an unchanged view when the page no longer
  // shows the last frame handed to it (`redraw`, always so in a new context). It answers whether
  // it drew a new frame. The step ends by handing that frame to the page with the scheduler's
  // completion, or by posting the next step (PostNothingNew when there was none).
  using Render = std::function<bool(const pp::Size &size, bool context_new, bool redraw)>;
  virtual void Draw(DrawScheduler &scheduler, bool stopped, bool resizing,
                    const Render &render) = 0;
};

using PageSurfaceMaker = std::unique_ptr<PageSurface> (*)(void *handle);

class RenderViewPP : public PlatformSpecificRenderView, public DrawTarget {
public:
  RenderViewPP(RenderViewCallback *callback, PageSurfaceMaker make_surface);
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
  RenderViewCallback *const callback_;
  const PageSurfaceMaker make_surface_;
  std::mutex lock_;
  std::unique_ptr<PageSurface> surface_;
  std::unique_ptr<DrawScheduler> scheduler_;
  bool render_done_ = false; // draw thread only
};

} // namespace webrtc

#endif // RENDER_MODULE_RENDER_VIEW_PP_H_
