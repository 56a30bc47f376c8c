/*
 * Ties one view handle to a draw scheduler. Init must come first, as it makes the scheduler that
 * StartRender starts on the view's loop and StopRender winds down. Each path through Draw reports
 * to the scheduler once, by a swap completion or a post.
 */
#include "telvo/render_view_pp.h"

#include "platform/pepper/gles2_binding.h"
#include "render/gl_gate.h"

namespace webrtc {

RenderViewPP::RenderViewPP(RenderViewCallback *callback, void *) : callback_(callback) {}

// The scheduler was given this object and handle_, so it goes while both are still whole.
RenderViewPP::~RenderViewPP() { scheduler_.reset(); }

bool RenderViewPP::Init(void *handle, int32_t) {
  if (handle == nullptr) {
    return false;
  }
  std::lock_guard<std::mutex> hold(lock_);
  view_ = static_cast<ViewHandle *>(handle);
  handle_ = std::make_unique<Handle>(view_);
  scheduler_ = std::make_unique<DrawScheduler>();
  return true;
}

void *RenderViewPP::StartRender() {
  std::lock_guard<std::mutex> hold(lock_);
  if (!scheduler_ || view_->drawLoop == nullptr) {
    return nullptr;
  }
  // The view is added only once the loop has started.
  if (!scheduler_->Start(*view_->drawLoop, handle_.get()) || !scheduler_->AddView(this)) {
    return nullptr;
  }
  return view_;
}

bool RenderViewPP::StopRender() {
  std::lock_guard<std::mutex> hold(lock_);
  if (!scheduler_) {
    return true;
  }
  const bool removed = scheduler_->RemoveView(this);
  // StopLoop is called first, so a failed removal still stops the loop.
  return scheduler_->StopLoop() && removed;
}

bool RenderViewPP::RunWithCurrentContext(const std::function<void()> &work) {
  if (view_ == nullptr || view_->context == nullptr || view_->context->is_null()) {
    return false;
  }
  // Held throughout the work, so no other holder of the gate can switch the current context
  // midway.
  std::lock_guard<std::recursive_mutex> gate(GlGate());
  glSetCurrentContextPPAPI(view_->context->pp_resource());
  work();
  return true;
}

void RenderViewPP::Draw(DrawScheduler &scheduler, bool stopped, bool) {
  pp::Graphics3D *context = view_->context;
  if (context == nullptr || context->is_null()) {
    scheduler.PostContextLost();
    return;
  }
  const pp::Size size = *view_->size;
  {
    std::lock_guard<std::recursive_mutex> gate(GlGate());
    glSetCurrentContextPPAPI(context->pp_resource());
    // A 0x0 view skips rendering but still swaps, which keeps the steps coming.
    if (!render_done_ && !size.IsEmpty()) {
      render_done_ = callback_->Render(static_cast<uint32_t>(size.width()),
                                       static_cast<uint32_t>(size.height()));
    }
    if (!stopped) {
      const pp::CompletionCallback done = scheduler.FrameDoneCallback();
      // Any other result means the swap won't run the callback itself, so it is posted by hand.
      if (context->SwapBuffers(done) != PP_OK_COMPLETIONPENDING) {
        scheduler.PostFrameDone(done);
      }
    }
  }
  if (stopped) {
    scheduler.PostFrameDone();
  }
}

std::unique_ptr<PlatformSpecificRenderView> MakeRenderViewPP(RenderViewCallback *callback,
                                                             void *context) {
  return std::make_unique<RenderViewPP>(callback, context);
}

} // namespace webrtc
