/*
 * Wraps the host's 2D graphics table: the constructor obtains a surface resource, ReplaceContents
 * hands it an image, and Flush asks for it to be presented. The table is looked up on every call
 * rather than stored in the object, so each method handles its absence itself.
 */
#include "platform/pepper/graphics_2d.h"

#include "platform/pepper/c_interfaces.h"
#include "platform/pepper/image_data.h"
#include "platform/pepper/instance.h"
#include "platform/pepper/module.h"

namespace pp {
namespace {

// Version 1.1 only adds scaling, which is not used: its table is read as 1.0.
const PPB_Graphics2D_1_0 *GraphicsInterface() {
  return BrowserInterface<PPB_Graphics2D_1_0>(
      {PPB_GRAPHICS_2D_INTERFACE_1_1, PPB_GRAPHICS_2D_INTERFACE_1_0});
}

// Gives 0 without asking the host when the interface or the instance is missing; the constructor
// turns that 0 into a null surface.
PP_Resource Create(Instance *instance, const Size &size, bool is_always_opaque) {
  const PPB_Graphics2D_1_0 *graphics = GraphicsInterface();
  if (!graphics || !instance)
    return 0;
  const PP_Size pp_size = size.pp_size();
  return graphics->Create(instance->pp_instance(), &pp_size, is_always_opaque ? PP_TRUE : PP_FALSE);
}

} // namespace

Graphics2D::Graphics2D(Instance *instance, const Size &size, bool is_always_opaque)
    : Resource(PassRef(), Create(instance, size, is_always_opaque)) {
  // The size is recorded only for a surface that was really made, so a null one keeps the default
  // size instead of the requested one.
  if (!is_null())
    size_ = size;
}

void Graphics2D::ReplaceContents(ImageData *image) {
  const PPB_Graphics2D_1_0 *graphics = GraphicsInterface();
  // A missing or null image is skipped without any report, and the surface keeps its contents.
  if (graphics && image && !image->is_null())
    graphics->ReplaceContents(pp_resource(), image->pp_resource());
}

int32_t Graphics2D::Flush(const CompletionCallback &callback) {
  const PPB_Graphics2D_1_0 *graphics = GraphicsInterface();
  // Without the interface the error is returned and the callback is not run, so the caller must
  // not wait for it.
  return graphics ? graphics->Flush(pp_resource(), callback.pp_completion_callback())
                  : PP_ERROR_NOINTERFACE;
}

} // namespace pp
