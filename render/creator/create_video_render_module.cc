// The render factory's creator: a module over the plugin's own render view, drawing with the GL
// renderers.
#include "render/gl/video_render_device_opengl_postfilter.h"
#include "render/module/render_view.h"
#include "render/module/video_module_render_impl.h"

namespace webrtc {
namespace {

std::unique_ptr<RenderView> MakeView(void *handle, RenderViewCallback *callback,
                                     void *mouse_handler) {
  return CreateRenderView(handle, callback, mouse_handler);
}

} // namespace

VideoRenderModule *CreateVideoRenderModule(void *handle, void *mouse_handler, void *,
                                           CriticalSectionWrapper *shared_lock) {
  RenderModuleParts parts;
  parts.make_view = MakeView;
  parts.devices = {MakePostfilterDevice, MakeGl2Stream};
  auto module = std::make_unique<VideoModuleRenderImpl>(handle, mouse_handler, shared_lock, parts);
  return module->HasView() ? module.release() : nullptr;
}

} // namespace webrtc
