/*
 * Creates an image in the host, reads its layout and maps its pixels, all in the constructor; the
 * destructor unmaps them. The size, stride and pixel pointer are filled in only when every step
 * succeeds. The resource can therefore be non-null while data() is null, so callers that touch
 * pixels should test data().
 */
#include "platform/pepper/image_data.h"

#include "platform/pepper/c_interfaces.h"
#include "platform/pepper/instance.h"
#include "platform/pepper/module.h"

namespace pp {
namespace {

const PPB_ImageData_1_0 *ImageInterface() {
  return BrowserInterface<PPB_ImageData_1_0>({PPB_IMAGEDATA_INTERFACE_1_0});
}

PP_Resource Create(Instance *instance, PP_ImageDataFormat format, const Size &size,
                   bool init_to_zero) {
  const PPB_ImageData_1_0 *images = ImageInterface();
  if (!images || !instance)
    return 0;
  const PP_Size pp_size = size.pp_size();
  return images->Create(instance->pp_instance(), format, &pp_size,
                        init_to_zero ? PP_TRUE : PP_FALSE);
}

} // namespace

ImageData::ImageData(Instance *instance, PP_ImageDataFormat format, const Size &size,
                     bool init_to_zero)
    : Resource(PassRef(), Create(instance, format, size, init_to_zero)) {
  const PPB_ImageData_1_0 *images = ImageInterface();
  PP_ImageDataDesc desc{};
  // The table needs no null test of its own: a non-null resource means Create found it a moment
  // earlier, and is_null() is tested first.
  if (is_null() || images->Describe(pp_resource(), &desc) != PP_TRUE)
    return;
  data_ = images->Map(pp_resource());
  if (!data_)
    return;
  // The layout comes from the host's description, not from the requested size. The stride may
  // exceed width times 4: with a width of 100 and a stride of 416, row 2 starts at byte 832, not
  // 800.
  size_ = Size(desc.size);
  stride_ = desc.stride;
}

ImageData::~ImageData() {
  const PPB_ImageData_1_0 *images = ImageInterface();
  // A non-null pointer marks a successful Map, so Unmap is called only to match one. This body
  // runs before the Resource base is destroyed, so the handle is still held.
  if (data_ && images)
    images->Unmap(pp_resource());
}

} // namespace pp
