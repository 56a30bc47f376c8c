#include "telvo/soft/soft_instance.h"

#include <EGL/eglext.h>

#include <cstring>

#include "platform/pepper/image_data.h"
#include "render/module/gl_gate.h"
#include "telvo/log.h"
#include "telvo/module.h"

namespace {

// The default display, or, where that has no window system behind it (a headless Linux host),
// Mesa's surfaceless one. Initialised, with the OpenGL ES API bound.
EGLDisplay OpenDisplay() {
  EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
    display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display != EGL_NO_DISPLAY && !eglInitialize(display, nullptr, nullptr))
      display = EGL_NO_DISPLAY;
  }
  if (display != EGL_NO_DISPLAY)
    eglBindAPI(EGL_OPENGL_ES_API);
  return display;
}

EGLSurface CreatePbuffer(EGLDisplay display, EGLConfig config, const pp::Size &size) {
  const EGLint attributes[] = {EGL_WIDTH, size.width(), EGL_HEIGHT, size.height(), EGL_NONE};
  return eglCreatePbufferSurface(display, config, attributes);
}

} // namespace

SoftInstance::SoftInstance(PP_Instance instance) : MyInstance(instance), callbackFactory_(this) {
  SetView(&view_);
}

SoftInstance::~SoftInstance() {
  // A view still added: the engine drops the window (its drawing stops) before the surfaces go.
  if (windowAdded())
    RemoveWindow();
  callbackFactory_.CancelAll();
  CancelRemoval();
  // A resize callback handed to a drawing side that never ran it: run now, as aborted, so it is
  // freed.
  if (view_.resizeCallback)
    resizeCallback_.Run(PP_ERROR_ABORTED);
  view_.graphics = nullptr;
  graphics_.reset();
  drawLoop_.reset();
  if (eglDisplay_ != EGL_NO_DISPLAY) {
    eglMakeCurrent(eglDisplay_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    DestroySurface();
    if (eglContext_ != EGL_NO_CONTEXT)
      eglDestroyContext(eglDisplay_, eglContext_);
  }
}

bool SoftInstance::Init(uint32_t, const char *[], const char *[]) {
  view_.instance = this;
  view_.drawLoop = &drawLoopPointer_;
  view_.size = &size_;
  view_.removePending = false;
  view_.resizePending = false;
  view_.removeCallback = nullptr;
  view_.resizeCallback = nullptr;
  view_.resumeCallback = nullptr;
  return true;
}

void SoftInstance::DidChangeView(const pp::Rect &position, const pp::Rect &) {
  if (position.width() == 0 || position.height() == 0)
    return;
  const bool changed = position.size() != size_;
  size_ = position.size();
  if (!eglReady_) {
    SetUpEGL();
    return;
  }
  if (!changed)
    return;
  if (!drawLoop_) {
    ResizeEGLSurfaceAndGraphics2D(0);
    if (MyModule *module = MyModule::Get())
      module->OnResizeDone(type());
    return;
  }
  if (viewBusy_) {
    TELVO_LOG("[%d] WARNING: view is removing or adding right now; skip resizing", type());
    return;
  }
  drawLoop_->PostWork(callbackFactory_.NewCallback(&SoftInstance::PrepareViewResizing), 0);
}

void SoftInstance::SetUpEGL() {
  eglDisplay_ = OpenDisplay();
  const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                     EGL_OPENGL_ES2_BIT, EGL_NONE};
  EGLint configs = 0;
  EGLBoolean result = eglChooseConfig(eglDisplay_, configAttributes, nullptr, 0, &configs);
  TELVO_LOG("eglChooseConfig test iConfigs=%d result=%d", configs, result);
  configs = 0;
  result = eglChooseConfig(eglDisplay_, configAttributes, &eglConfig_, 1, &configs);
  if (configs != 1 || !result)
    TELVO_ERROR("[%d] Warning: eglChooseConfig(): config not found, iConfigs=%d, result=%d", type(),
                configs, result);
  eglSurface_ = CreatePbuffer(eglDisplay_, eglConfig_, size_);
  const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  eglContext_ = eglCreateContext(eglDisplay_, eglConfig_, EGL_NO_CONTEXT, contextAttributes);
  view_.eglDisplay = eglDisplay_;
  view_.eglSurface = eglSurface_;
  view_.eglContext = eglContext_;
  RecreateGraphics2D(0);
  eglReady_ = true;
}

void SoftInstance::DestroySurface() {
  std::lock_guard<std::recursive_mutex> gate(webrtc::GlGate());
  if (eglSurface_ != EGL_NO_SURFACE)
    eglDestroySurface(eglDisplay_, eglSurface_);
  eglSurface_ = EGL_NO_SURFACE;
  view_.eglSurface = EGL_NO_SURFACE;
}

void SoftInstance::ResizeEGLSurfaceAndGraphics2D(int32_t result) {
  if (result != 0)
    TELVO_LOG("[%d] ResizeEGLSurfaceAndGraphics2D: result = %d", type(), result);
  // Both surfaces change at once for a draw.
  std::lock_guard<std::recursive_mutex> gate(webrtc::GlGate());
  DestroySurface();
  eglSurface_ = CreatePbuffer(eglDisplay_, eglConfig_, size_);
  if (eglSurface_ == EGL_NO_SURFACE)
    TELVO_ERROR("[%d] EGL surface error", type());
  view_.eglSurface = eglSurface_;
  RecreateGraphics2D(0);
}

void SoftInstance::RecreateGraphics2D(int32_t result) {
  if (result != 0)
    TELVO_LOG("[%d] RecreateGraphics2D: result = %d", type(), result);
  // A host that refuses the surface leaves the view without one: the drawing side then waits
  // for it instead of the plugin ending the host's process.
  std::lock_guard<std::recursive_mutex> gate(webrtc::GlGate());
  view_.graphics = nullptr;
  graphics_ = std::make_unique<pp::Graphics2D>(this, size_, true);
  if (graphics_->is_null()) {
    TELVO_ERROR("[%d] Graphics2D failed: !context_->is_null()", type());
    graphics_.reset();
    return;
  }
  if (!BindGraphics(*graphics_)) {
    TELVO_ERROR("[%d] Graphics2D failed: BindGraphics(*context_)", type());
    graphics_.reset();
    return;
  }
  TELVO_LOG("[%d] Graphics2D recreated (%dx%d).", type(), size_.width(), size_.height());
  view_.graphics = graphics_.get();
}

bool SoftInstance::IsGLAvailable() { return eglReady_ && eglContext_ != EGL_NO_CONTEXT; }

void SoftInstance::addView() {
  TELVO_LOG("[%d] addView", type());
  if (RefuseSecondAdd())
    return;
  viewBusy_ = true;
  ResizeEGLSurfaceAndGraphics2D(0);
  if (MyModule *module = MyModule::Get())
    module->OnViewAdded(*this);
  if (!drawLoop_) {
    drawLoop_ = std::make_unique<pp::MessageLoop>(this);
    drawLoopPointer_ = drawLoop_.get();
    ResetRemoval();
  }
  AddWindow();
  viewBusy_ = false;
}

void SoftInstance::removeView() {
  TELVO_LOG("[%d] removeView", type());
  viewBusy_ = true;
  if (!drawLoop_) {
    viewBusy_ = false;
    return;
  }
  RequestRemoval(drawLoop_.get());
}

void SoftInstance::ReleaseDrawing() {
  viewBusy_ = false;
  drawLoopPointer_ = nullptr;
  drawLoop_.reset();
  DestroySurface();
  ClearPage();
}

void SoftInstance::ClearPage() {
  if (!graphics_)
    return;
  // The surface's own size: the view may have changed since, and the page drops a picture of
  // another size.
  pp::ImageData blank(this, PP_IMAGEDATAFORMAT_RGBA_PREMUL, graphics_->size(), false);
  if (!blank.data())
    return;
  std::memset(blank.data(), 0, static_cast<size_t>(blank.stride()) * blank.size().height());
  graphics_->ReplaceContents(&blank);
  FlushClearedPage(PP_OK);
}

void SoftInstance::FlushClearedPage(int32_t) {
  // A view added meanwhile draws the page itself.
  if (!graphics_ || drawLoop_)
    return;
  // A flush refused while the last picture is still on its way never runs its callback.
  const pp::CompletionCallback done =
      callbackFactory_.NewCallback(&SoftInstance::GraphicsClearDone);
  const int32_t result = graphics_->Flush(done);
  if (result != PP_OK_COMPLETIONPENDING)
    done.Run(result);
}

void SoftInstance::GraphicsClearDone(int32_t result) {
  TELVO_LOG("[%d] GraphicsClearDone", type());
  if (RetryPageClear(result, callbackFactory_, &SoftInstance::FlushClearedPage))
    return;
  if (result != 0)
    TELVO_ERROR("GraphicsClearDone: result = %d", result);
}

void SoftInstance::PrepareViewResizing(int32_t result) {
  TELVO_LOG("[%d] PrepareViewResizing", type());
  if (result != 0)
    TELVO_LOG("[%d] result=%d", type(), result);
  std::lock_guard<std::mutex> hold(resizeRequestLock_);
  // One callback at a time: a second request before the drawing side took the first joins it.
  // The callback comes first: a pending resize without one has been handed to the main thread.
  if (!view_.resizeCallback) {
    resizeCallback_ = callbackFactory_.NewCallback(&SoftInstance::DoViewResizing);
    view_.resizeCallback = &resizeCallback_;
  }
  view_.resizePending = true;
}

void SoftInstance::DoViewResizing(int32_t result) {
  TELVO_LOG("[%d] DoViewResizing", type());
  if (result != 0)
    TELVO_LOG("[%d] result=%d", type(), result);
  view_.resizeCallback = nullptr;
  pp::MessageLoop::GetForMainThread().PostWork(
      callbackFactory_.NewCallback(&SoftInstance::DoViewResizing_MainThread), 0);
}

void SoftInstance::DoViewResizing_MainThread(int32_t) {
  TELVO_LOG("[%d] DoViewResizing_MainThread", type());
  {
    // A request that came while this one was carried out stays pending for the drawing side,
    // also one that comes while this looks.
    std::lock_guard<std::mutex> hold(resizeRequestLock_);
    if (view_.resizeCallback == nullptr)
      view_.resizePending = false;
  }
  ResizeEGLSurfaceAndGraphics2D(0);
  if (MyModule *module = MyModule::Get())
    module->OnResizeDone(type());
  if (view_.resumeCallback)
    view_.resumeCallback->Run(0);
  else
    TELVO_ERROR("[%d] DoViewResizing: no callback!", type());
}
