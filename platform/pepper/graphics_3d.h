// An instance's 3D context. Made on the main thread; resized and swapped on the thread that
// draws into it.
#ifndef PLATFORM_PEPPER_GRAPHICS_3D_H_
#define PLATFORM_PEPPER_GRAPHICS_3D_H_

#include "platform/pepper/completion_callback.h"
#include "platform/pepper/resource.h"

namespace pp {

class Instance;

class Graphics3D : public Resource {
public:
  Graphics3D() = default;
  // Null when the host gives no context.
  Graphics3D(Instance *instance, const int32_t attrib_list[]);

  int32_t ResizeBuffers(int32_t width, int32_t height);
  // The callback runs on the calling thread's message loop once the picture is presented.
  int32_t SwapBuffers(const CompletionCallback &callback);
  // Whether the host still knows the context.
  bool IsLive() const;
};

} // namespace pp

#endif // PLATFORM_PEPPER_GRAPHICS_3D_H_
