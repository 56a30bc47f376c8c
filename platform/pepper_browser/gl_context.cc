/*
 * Draws off screen with OpenGL ES 2 and reads finished pictures back into memory. All contexts
 * share one EGL display, and each owns its context and pbuffer. GL work goes through Use, which
 * holds the lock, makes the context current and releases it again; Present uses it to read the
 * pixels, then turns them into top-first RGBA.
 */
#include "platform/pepper_browser/gl_context.h"

#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace pepper_browser {
namespace {

EGLDisplay Display() {
  // Set up once, on the first call, even when threads race for it. A failure is kept too: later
  // calls get EGL_NO_DISPLAY without another try.
  static EGLDisplay display = [] {
    EGLDisplay found =
        eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (found == EGL_NO_DISPLAY || !eglInitialize(found, nullptr, nullptr))
      return EGL_NO_DISPLAY;
    eglBindAPI(EGL_OPENGL_ES_API);
    return found;
  }();
  return display;
}

// Whole pixels at a time, over a plain pointer, so that the compiler vectorizes the loop.
void SwapRedAndBlue(uint8_t *pixels, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    uint32_t pixel;
    std::memcpy(&pixel, pixels + 4 * i, 4);
    // Green and alpha stay, red and blue change places: 0x44332211 becomes 0x44112233.
    pixel = (pixel & 0xFF00FF00u) | ((pixel >> 16) & 0xFFu) | ((pixel & 0xFFu) << 16);
    std::memcpy(pixels + 4 * i, &pixel, 4);
  }
}

} // namespace

std::shared_ptr<GlContext> GlContext::Create(int width, int height) {
  EGLDisplay display = Display();
  if (display == EGL_NO_DISPLAY)
    return nullptr;
  const EGLint config_attributes[] = {EGL_SURFACE_TYPE,
                                      EGL_PBUFFER_BIT,
                                      EGL_RENDERABLE_TYPE,
                                      EGL_OPENGL_ES2_BIT,
                                      EGL_RED_SIZE,
                                      8,
                                      EGL_GREEN_SIZE,
                                      8,
                                      EGL_BLUE_SIZE,
                                      8,
                                      EGL_ALPHA_SIZE,
                                      8,
                                      EGL_NONE};
  EGLConfig config;
  EGLint count = 0;
  // The call can succeed with no match, so the count is checked as well.
  if (!eglChooseConfig(display, config_attributes, &config, 1, &count) || count < 1)
    return nullptr;
  const EGLint context_attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_attributes);
  if (context == EGL_NO_CONTEXT)
    return nullptr;
  // Owned from here on, so a failed surface below also destroys the context.
  std::shared_ptr<GlContext> made(new GlContext(display, config, context));
  if (!made->MakeSurface(width, height))
    return nullptr;
  return made;
}

GlContext::GlContext(EGLDisplay display, EGLConfig config, EGLContext context)
    : display_(display), config_(config), context_(context) {}

GlContext::~GlContext() {
  if (surface_ != EGL_NO_SURFACE)
    eglDestroySurface(display_, surface_);
  eglDestroyContext(display_, context_);
}

bool GlContext::MakeSurface(int width, int height) {
  const EGLint attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
  // The new surface is made before the old one goes, so on failure the context keeps its old
  // surface and size.
  EGLSurface surface = eglCreatePbufferSurface(display_, config_, attributes);
  if (surface == EGL_NO_SURFACE)
    return false;
  if (surface_ != EGL_NO_SURFACE)
    eglDestroySurface(display_, surface_);
  surface_ = surface;
  width_ = width;
  height_ = height;
  return true;
}

bool GlContext::Resize(int width, int height) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (width <= 0 || height <= 0)
    return false;
  // An unchanged size keeps the surface and its drawing; another size starts with a new pbuffer.
  return (width == width_ && height == height_) || MakeSurface(width, height);
}

void GlContext::Use(const std::function<void()> &calls) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  // On failure the calls are skipped and the caller is not told.
  if (!eglMakeCurrent(display_, surface_, surface_, context_))
    return;
  calls();
  // A context can be current on one thread only, so it is released for the next user.
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

std::vector<uint8_t> GlContext::Present(int *width, int *height) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  // Starts as zeros, which is what is returned if the context cannot be made current.
  std::vector<uint8_t> picture(static_cast<size_t>(width_) * height_ * 4);
  bool bgra = false;
  Use([&] {
    glFinish();
    // The surface's own order reads back without the driver converting every pixel.
    GLint format = 0;
    GLint type = 0;
    glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &format);
    glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE, &type);
    bgra = format == GL_BGRA_EXT && type == GL_UNSIGNED_BYTE;
    glReadPixels(0, 0, width_, height_, bgra ? GL_BGRA_EXT : GL_RGBA, GL_UNSIGNED_BYTE,
                 picture.data());
  });
  // GL's first row is the bottom one: flipped in place, each frame once.
  const size_t stride = static_cast<size_t>(width_) * 4;
  // With 6 rows the pairs are 0 and 5, 1 and 4, 2 and 3; with an odd height the middle row stays.
  for (int top = 0, bottom = height_ - 1; top < bottom; ++top, --bottom)
    std::swap_ranges(picture.begin() + top * stride, picture.begin() + (top + 1) * stride,
                     picture.begin() + bottom * stride);
  if (bgra)
    SwapRedAndBlue(picture.data(), picture.size() / 4);
  *width = width_;
  *height = height_;
  return picture;
}

} // namespace pepper_browser
