// A 3D context of the host: an OpenGL ES 2 context over a headless EGL pbuffer (Mesa's
// surfaceless platform). Any thread, one at a time: each use makes it current and releases it.
#ifndef PLATFORM_PEPPER_BROWSER_GL_CONTEXT_H_
#define PLATFORM_PEPPER_BROWSER_GL_CONTEXT_H_

#include <EGL/egl.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/pepper_browser/resource_table.h"

namespace pepper_browser {

class GlContext : public HostResource {
public:
  // Null when EGL or the context cannot be had.
  static std::shared_ptr<GlContext> Create(int width, int height);
  ~GlContext() override;

  bool Resize(int width, int height);
  // Runs the GL calls with the context current on this thread.
  void Use(const std::function<void()> &calls);
  // Finishes drawing and returns the picture, top row first, RGBA.
  std::vector<uint8_t> Present(int *width, int *height);

  // Set by the host when it loses the context, read by whichever thread uses it.
  std::atomic<bool> lost{false};

private:
  GlContext(EGLDisplay display, EGLConfig config, EGLContext context);
  bool MakeSurface(int width, int height);

  std::recursive_mutex lock_;
  EGLDisplay display_;
  EGLConfig config_;
  EGLContext context_;
  EGLSurface surface_ = EGL_NO_SURFACE;
  int width_ = 0;
  int height_ = 0;
};

} // namespace pepper_browser

#endif // PLATFORM_PEPPER_BROWSER_GL_CONTEXT_H_
