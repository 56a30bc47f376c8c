// A 2D image in the host's memory, mapped for as long as the object lives. Any one thread at a
// time.
#ifndef PLATFORM_PEPPER_IMAGE_DATA_H_
#define PLATFORM_PEPPER_IMAGE_DATA_H_

#include "platform/pepper/rect.h"
#include "platform/pepper/resource.h"

namespace pp {

class Instance;

class ImageData : public Resource {
public:
  ImageData() = default;
  // Null when the host makes no such image; init_to_zero clears its pixels.
  ImageData(Instance *instance, PP_ImageDataFormat format, const Size &size, bool init_to_zero);
  ImageData(const ImageData &) = delete;
  ImageData &operator=(const ImageData &) = delete;
  ~ImageData() override;

  const Size &size() const { return size_; }
  int32_t stride() const { return stride_; }
  // The pixels, stride() bytes a row; null for a null image.
  void *data() const { return data_; }

private:
  Size size_;
  int32_t stride_ = 0;
  void *data_ = nullptr;
};

} // namespace pp

#endif // PLATFORM_PEPPER_IMAGE_DATA_H_
