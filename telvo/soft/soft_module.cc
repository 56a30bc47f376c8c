// The software build's module: its instances draw off screen and copy into 2D images.
#include <new>

#include "render/layout/render_factory.h"
#include "render/module/render_view.h"
#include "render/module/video_module_render_impl.h"
#include "telvo/module.h"
#include "telvo/soft/soft_instance.h"
#include "telvo/soft/soft_page_surface.h"

namespace {

MyInstance *NewSoftInstance(PP_Instance instance) {
  return new (std::nothrow) SoftInstance(instance);
}

} // namespace

namespace pp {

Module *CreateModule() {
  webrtc::SetPlatformRenderViewMaker(&webrtc::MakeRenderViewPP);
  webrtc::SetProcessRenderModuleMaker(&webrtc::CreateVideoRenderModule);
  return new (std::nothrow) MyModule(&NewSoftInstance);
}

} // namespace pp
