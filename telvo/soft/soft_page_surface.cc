#include "telvo/soft/soft_page_surface.h"

#include <EGL/egl.h>

#include <algorithm>

#include "platform/pepper/graphics_2d.h"
#include "platform/pepper/image_data.h"
#include "render/gl/gl_calls.h"
#include "render/gl/gl_shaders.h"
#include "render/module/gl_gate.h"

namespace webrtc {
namespace {

std::unique_ptr<PageSurface> MakeSoftPageSurface(void *handle) {
  return std::make_unique<SoftPageSurface>(static_cast<PageViewHandle *>(handle));
}

} // namespace

SoftPageSurface::~SoftPageSurface() {
  if (framebuffer_ != 0) {
    RunWithCurrentContext([this] { DeleteTarget(); });
  }
}

bool SoftPageSurface::MakeCurrent() const {
  return page_->eglSurface != EGL_NO_SURFACE &&
         eglMakeCurrent(page_->eglDisplay, page_->eglSurface, page_->eglSurface,
                        page_->eglContext) == EGL_TRUE;
}

bool SoftPageSurface::RunWithCurrentContext(const std::function<void()> &work) {
  std::lock_guard<std::recursive_mutex> gate(GlGate());
  if (page_->eglContext == EGL_NO_CONTEXT) {
    return false;
  }
  // A surfaceless context is enough to delete GL objects.
  const EGLSurface surface = page_->eglSurface;
  if (eglMakeCurrent(page_->eglDisplay, surface, surface, page_->eglContext) != EGL_TRUE) {
    return false;
  }
  work();
  eglMakeCurrent(page_->eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  return true;
}

void SoftPageSurface::DeleteTarget() {
  if (framebuffer_ != 0) {
    gl::DeleteFramebuffers(1, &framebuffer_);
  }
  if (color_texture_ != 0) {
    gl::DeleteTextures(1, &color_texture_);
  }
  framebuffer_ = 0;
  color_texture_ = 0;
  target_size_ = pp::Size();
  target_shown_ = false;
}

bool SoftPageSurface::EnsureTarget() {
  if (framebuffer_ != 0 && target_size_ == size_) {
    gl::BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    return true;
  }
  DeleteTarget();
  GLint max_size = 0;
  gl::GetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
  if (size_.IsEmpty() || size_.width() > max_size || size_.height() > max_size) {
    return false;
  }
  gl::GenFramebuffers(1, &framebuffer_);
  gl::BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  gl::GenTextures(1, &color_texture_);
  gl::BindTexture(GL_TEXTURE_2D, color_texture_);
  gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size_.width(), size_.height(), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
  SetTextureParams();
  gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_texture_, 0);
  gl::BindTexture(GL_TEXTURE_2D, 0);
  target_size_ = size_;
  if (gl::CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    DeleteTarget();
    return false;
  }
  return true;
}

// Reads the frame back upright into a 2D image of its own size and flushes it.
bool SoftPageSurface::Present(DrawScheduler &scheduler) {
  pp::ImageData image(page_->instance, PP_IMAGEDATAFORMAT_RGBA_PREMUL, size_, false);
  const int32_t row_bytes = size_.width() * 4;
  if (image.data() == nullptr || image.stride() != row_bytes) {
    scheduler.PostFrameDone();
    return false;
  }
  auto *pixels = static_cast<uint8_t *>(image.data());
  gl::PixelStorei(GL_PACK_ALIGNMENT, 4);
  gl::ReadPixels(0, 0, size_.width(), size_.height(), GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  // GL's first row is the bottom one.
  for (int32_t top = 0, bottom = size_.height() - 1; top < bottom; ++top, --bottom) {
    uint8_t *upper = pixels + static_cast<size_t>(top) * row_bytes;
    std::swap_ranges(upper, upper + row_bytes, pixels + static_cast<size_t>(bottom) * row_bytes);
  }
  page_->graphics->ReplaceContents(&image);
  const pp::CompletionCallback done = scheduler.FrameDoneCallback();
  if (page_->graphics->Flush(done) != PP_OK_COMPLETIONPENDING) {
    scheduler.PostFrameDone(done);
    return false;
  }
  return true;
}

void SoftPageSurface::Draw(DrawScheduler &scheduler, bool stopped, bool resizing,
                           const Render &render) {
  // The main thread re-makes the surfaces meanwhile: nothing of them is touched.
  if (resizing) {
    scheduler.PostFrameDone();
    return;
  }
  bool presented = false;
  bool nothing_new = false;
  {
    // The instance re-makes the surfaces under the gate too: a resize that a removal overtook
    // can come while this side draws.
    std::lock_guard<std::recursive_mutex> gate(GlGate());
    if (page_->graphics == nullptr || page_->graphics->is_null()) {
      scheduler.PostContextLost();
      return;
    }
    // Frames take the size of the 2D surface they go to.
    size_ = page_->graphics->size();
    if (MakeCurrent()) {
      if (!stopped && EnsureTarget()) {
        gl::Viewport(0, 0, size_.width(), size_.height());
        // The instance's EGL context lives as long as the view: never a new one. A new 2D
        // surface, or a target made since the last present, shows nothing drawn yet.
        const PP_Resource graphics = page_->graphics->pp_resource();
        if (render(size_, false, !target_shown_ || graphics != shown_graphics_)) {
          target_shown_ = Present(scheduler);
          shown_graphics_ = graphics;
          presented = true;
        } else {
          nothing_new = true;
        }
      }
      eglMakeCurrent(page_->eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
  }
  if (nothing_new) {
    scheduler.PostNothingNew();
  } else if (!presented) {
    scheduler.PostFrameDone();
  }
}

std::unique_ptr<PlatformSpecificRenderView> MakeRenderViewPP(RenderViewCallback *callback, void *) {
  return std::make_unique<RenderViewPP>(callback, &MakeSoftPageSurface);
}

} // namespace webrtc
