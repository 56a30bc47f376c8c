#include "telvo/gl_page_surface.h"

#include "platform/pepper/gles2_binding.h"
#include "render/gl_gate.h"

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

void GlPageSurface::Draw(DrawScheduler &scheduler, bool stopped, bool,
                         const std::function<void(const pp::Size &, bool context_new)> &render) {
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
    render(size, context_new);
    if (!stopped) {
      const pp::CompletionCallback done = scheduler.FrameDoneCallback();
      if (context->SwapBuffers(done) != PP_OK_COMPLETIONPENDING) {
        scheduler.PostFrameDone(done);
      }
    }
  }
  if (stopped) {
    scheduler.PostFrameDone();
  }
}

std::unique_ptr<PlatformSpecificRenderView> MakeRenderViewPP(RenderViewCallback *callback, void *) {
  return std::make_unique<RenderViewPP>(callback, &MakeGlPageSurface);
}

} // namespace webrtc
