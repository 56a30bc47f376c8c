// The 3D build's module: its instances draw through the host's 3D contexts.
#include <new>

#include "render/layout/render_factory.h"
#include "render/module/render_view.h"
#include "render/module/video_module_render_impl.h"
#include "telvo/gl_instance.h"
#include "telvo/gl_page_surface.h"
#include "telvo/module.h"

namespace {

MyInstance *NewGlInstance(PP_Instance instance) { return new (std::nothrow) GlInstance(instance); }

} // namespace

namespace pp {

Module *CreateModule() {
  webrtc::SetPlatformRenderViewMaker(&webrtc::MakeRenderViewPP);
  webrtc::SetProcessRenderModuleMaker(&webrtc::CreateVideoRenderModule);
  return new (std::nothrow) MyModule(&NewGlInstance);
}

} // namespace pp
