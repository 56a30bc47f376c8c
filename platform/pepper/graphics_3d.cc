/*
 * Wraps the host's 3D graphics table around one context resource. The constructor creates the
 * context, and the other methods pass its handle back to the host for resizing, swapping and
 * checking. Each looks the table up afresh and reports PP_ERROR_NOINTERFACE or false when there is
 * none.
 */
#include "platform/pepper/graphics_3d.h"

#include "platform/pepper/c_interfaces.h"
#include "platform/pepper/instance.h"
#include "platform/pepper/module.h"

namespace pp {
namespace {

const PPB_Graphics3D_1_0 *GraphicsInterface() {
  return BrowserInterface<PPB_Graphics3D_1_0>({PPB_GRAPHICS_3D_INTERFACE_1_0});
}

} // namespace

// The interface and the instance are both tested before either is used, and a failed test yields
// resource 0. The 0 passed to Create is the share context, so the new context shares no objects
// with another. The attribute list goes to the host unchanged.
Graphics3D::Graphics3D(Instance *instance, const int32_t attrib_list[])
    : Resource(PassRef(), GraphicsInterface() && instance
                              ? GraphicsInterface()->Create(instance->pp_instance(), 0, attrib_list)
                              : 0) {}

int32_t Graphics3D::ResizeBuffers(int32_t width, int32_t height) {
  const PPB_Graphics3D_1_0 *graphics = GraphicsInterface();
  return graphics ? graphics->ResizeBuffers(pp_resource(), width, height) : PP_ERROR_NOINTERFACE;
}

// The host's result is returned as it is. When the interface is missing, the callback is not run.
int32_t Graphics3D::SwapBuffers(const CompletionCallback &callback) {
  const PPB_Graphics3D_1_0 *graphics = GraphicsInterface();
  return graphics ? graphics->SwapBuffers(pp_resource(), callback.pp_completion_callback())
                  : PP_ERROR_NOINTERFACE;
}

// A null context answers false without a call to the host; otherwise the host is asked each time,
// so the answer can change during the object's life.
bool Graphics3D::IsLive() const {
  const PPB_Graphics3D_1_0 *graphics = GraphicsInterface();
  return graphics && !is_null() && graphics->IsGraphics3D(pp_resource()) == PP_TRUE;
}

} // namespace pp
