#include "telvo/gl_page_surface.h"

#include "platform/pepper/gles2_binding.h"
#include "render/gl_gate.h"

namespace webrtc {
namespace {

std::unique_ptr<PageSurface> MakeGlPageSurface(void *handle) {
  return std::make_unique<GlPageSurface>(static_cast<ViewHandle *>(handle));
}

} // namespace

bool GlPageSurface::RunWithCurrentContext(const std::function<void()> &work) {
  if (view_->context == nullptr || view_->context->is_null()) {
    return false;
  }
  std::lock_guard<std::recursive_mutex> gate(GlGate());
  glSetCurrentContextPPAPI(view_->context->pp_resource());
  work();
  return true;
}

void GlPageSurface::Draw(DrawScheduler &scheduler, bool stopped, bool,
                         const std::function<void(const pp::Size &)> &render) {
  pp::Graphics3D *context = view_->context;
  if (context == nullptr || context->is_null()) {
    scheduler.PostContextLost();
    return;
  }
  const pp::Size size = *view_->size;
  {
    std::lock_guard<std::recursive_mutex> gate(GlGate());
    glSetCurrentContextPPAPI(context->pp_resource());
    render(size);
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
