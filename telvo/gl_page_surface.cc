#include "telvo/gl_page_surface.h"

#include "platform/pepper/gles2_binding.h"
#include "render/module/gl_gate.h"

namespace webrtc {
namespace {

std::unique_ptr<PageSurface> MakeGlPageSurface(void *handle) {
  return std::make_unique<GlPageSurface>(static_cast<ViewHandle *>(handle));
}

} // namespace

// The context and the size are read under the gate, which the instance holds while it drops
// a lost context or puts in a new one: a draw keeps the context it began with to its end.
bool GlPageSurface::RunWithCurrentContext(const std::function<void()> &work) {
  std::lock_guard<std::recursive_mutex> gate(GlGate());
  pp::Graphics3D *context = view_->context;
  if (context == nullptr || context->is_null()) {
    return false;
  }
  glSetCurrentContextPPAPI(context->pp_resource());
  work();
  return true;
}

void GlPageSurface::Draw(DrawScheduler &scheduler, bool stopped, bool, const Render &render) {
  bool swapped = false;
  {
    std::lock_guard<std::recursive_mutex> gate(GlGate());
    pp::Graphics3D *context = view_->context;
    if (context == nullptr || context->is_null()) {
      scheduler.PostContextLost();
      return;
    }
    const pp::Size size = *view_->size;
    const bool context_new = view_->contextGeneration != drawnGeneration_;
    drawnGeneration_ = view_->contextGeneration;
    glSetCurrentContextPPAPI(context->pp_resource());
    // A new context shows nothing of what the old one was handed.
    const bool drawn = render(size, context_new, context->pp_resource() != shown_context_);
    if (drawn && !stopped) {
      // A swap the page refused leaves the frame to be drawn again.
      const pp::CompletionCallback done = scheduler.FrameDoneCallback();
      const bool taken = context->SwapBuffers(done) == PP_OK_COMPLETIONPENDING;
      shown_context_ = taken ? context->pp_resource() : 0;
      if (!taken) {
        scheduler.PostFrameDone(done);
      }
      swapped = true;
    }
  }
  if (stopped) {
    scheduler.PostFrameDone();
  } else if (!swapped) {
    scheduler.PostNothingNew();
  }
}

std::unique_ptr<PlatformSpecificRenderView> MakeRenderViewPP(RenderViewCallback *callback, void *) {
  return std::make_unique<RenderViewPP>(callback, &MakeGlPageSurface);
}

} // namespace webrtc
