// An instance of the software build: draws its view with EGL and GLES into an off-screen
// pbuffer, which the render view copies into the host's 2D images. Main thread, except the
// steps run on the view's drawing thread (noted below).
#ifndef TELVO_SOFT_SOFT_INSTANCE_H_
#define TELVO_SOFT_SOFT_INSTANCE_H_

#include <EGL/egl.h>

#include <memory>
#include <mutex>

#include "platform/pepper/completion_callback.h"
#include "platform/pepper/graphics_2d.h"
#include "platform/pepper/message_loop.h"
#include "platform/pepper/rect.h"
#include "telvo/instance.h"
#include "telvo/soft/page_view_handle.h"

class SoftInstance : public MyInstance {
public:
  explicit SoftInstance(PP_Instance instance);
  ~SoftInstance() override;

  bool Init(uint32_t argc, const char *argn[], const char *argv[]) override;
  using pp::Instance::DidChangeView;
  void DidChangeView(const pp::Rect &position, const pp::Rect &clip) override;

  // MyInstance
  void addView() override;
  void removeView() override;
  bool IsGLAvailable() override;

  // Main thread.
  virtual void ResizeEGLSurfaceAndGraphics2D(int32_t result);
  virtual void RecreateGraphics2D(int32_t result);
  virtual void FlushClearedPage(int32_t result);
  virtual void GraphicsClearDone(int32_t result);
  // Drawing thread.
  virtual void PrepareViewResizing(int32_t result);
  virtual void DoViewResizing(int32_t result);
  // Main thread.
  virtual void DoViewResizing_MainThread(int32_t result);

  const PageViewHandle &view() const { return view_; }

private:
  void ReleaseDrawing() override;
  void SetUpEGL();
  void DestroySurface();
  void ClearPage();

  pp::Size size_;
  pp::CompletionCallbackFactory<SoftInstance> callbackFactory_;
  bool eglReady_ = false;
  // A view is being added or removed: a resize meanwhile is skipped.
  bool viewBusy_ = false;
  EGLDisplay eglDisplay_ = EGL_NO_DISPLAY;
  EGLConfig eglConfig_ = nullptr;
  EGLSurface eglSurface_ = EGL_NO_SURFACE;
  EGLContext eglContext_ = EGL_NO_CONTEXT;
  std::unique_ptr<pp::Graphics2D> graphics_;
  std::unique_ptr<pp::MessageLoop> drawLoop_;
  pp::MessageLoop *drawLoopPointer_ = nullptr; // what the handle points at
  pp::CompletionCallback resizeCallback_;
  // A resize asked for on the drawing thread against the main thread ending the one before.
  std::mutex resizeRequestLock_;
  PageViewHandle view_;
};

#endif // TELVO_SOFT_SOFT_INSTANCE_H_
