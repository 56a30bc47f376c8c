/*
 * Ties the module's Render callback to the page's drawing steps. Init makes the surface and the
 * scheduler, and StartRender registers this view with it. The scheduler's steps then reach the
 * surface through Draw, which hands it the lambda that calls Render.
 */
#include "render/module/render_view_pp.h"

namespace webrtc {

RenderViewPP::RenderViewPP(RenderViewCallback *callback, PageSurfaceMaker make_surface)
    : callback_(callback), make_surface_(make_surface) {}

// The drawing ends before the surface it draws into goes.
RenderViewPP::~RenderViewPP() {
  scheduler_.reset();
  surface_.reset();
}

bool RenderViewPP::Init(void *handle, int32_t) {
  if (handle == nullptr) {
    return false;
  }
  std::lock_guard<std::mutex> hold(lock_);
  surface_ = make_surface_(handle);
  scheduler_ = std::make_unique<DrawScheduler>(surface_->FrameRate());
  return true;
}

void *RenderViewPP::StartRender() {
  std::lock_guard<std::mutex> hold(lock_);
  pp::MessageLoop *loop = surface_ ? surface_->DrawLoop() : nullptr;
  // Before Init the loop is null, so the test ends before scheduler_ is touched.
  if (loop == nullptr || !scheduler_->Start(*loop, surface_.get()) || !scheduler_->AddView(this)) {
    return nullptr;
  }
  return surface_->View();
}

bool RenderViewPP::StopRender() {
  std::lock_guard<std::mutex> hold(lock_);
  if (!scheduler_) {
    return true;
  }
  const bool removed = scheduler_->RemoveView(this);
  // StopLoop stands first so that it is called even when the removal failed.
  return scheduler_->StopLoop() && removed;
}

bool RenderViewPP::RunWithCurrentContext(const std::function<void()> &work) {
  return surface_ && surface_->RunWithCurrentContext(work);
}

// Does not take lock_: StopRender holds it while RemoveView waits for the draw thread, so locking
// here would stall both.
void RenderViewPP::Draw(DrawScheduler &scheduler, bool stopped, bool resizing) {
  surface_->Draw(
      scheduler, stopped, resizing, [this](const pp::Size &size, bool context_new, bool redraw) {
        if (context_new) {
          callback_->OnContextReplaced();
        }
        // After kStopped, Render is not called again, though a new context is still reported
        // above.
        if (render_done_ || size.IsEmpty()) {
          return false;
        }
        const RenderResult result =
            callback_->Render(static_cast<uint32_t>(size.width()),
                              static_cast<uint32_t>(size.height()), redraw || context_new);
        render_done_ = result == RenderResult::kStopped;
        return result == RenderResult::kNewFrame;
      });
}

} // namespace webrtc
