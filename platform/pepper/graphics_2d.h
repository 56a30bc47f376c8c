// An instance's 2D drawing surface of a fixed size. Made and bound on the main thread; its
// contents replaced and flushed by the thread that draws.
#ifndef PLATFORM_PEPPER_GRAPHICS_2D_H_
#define PLATFORM_PEPPER_GRAPHICS_2D_H_

#include "platform/pepper/completion_callback.h"
#include "platform/pepper/rect.h"
#include "platform/pepper/resource.h"

namespace pp {

class ImageData;
class Instance;

class Graphics2D : public Resource {
public:
  Graphics2D() = default;
  // Null when the host gives no surface.
  Graphics2D(Instance *instance, const Size &size, bool is_always_opaque);

  const Size &size() const { return size_; }
  // The image's pixels become the next contents; the image should not be used afterwards.
  void ReplaceContents(ImageData *image);
  // The callback runs on the calling thread's message loop once the contents are presented.
  int32_t Flush(const CompletionCallback &callback);

private:
  Size size_;
};

} // namespace pp

#endif // PLATFORM_PEPPER_GRAPHICS_2D_H_
