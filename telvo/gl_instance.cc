/*
 * Owns one plugin instance's 3D context and drawing loop and lends both to the renderer through
 * view_. A view change creates or resizes the context; addView makes the loop and hands over the
 * window, removeView asks for removal on that loop, and ReleaseDrawing drops the loop and blanks
 * the page. A lost context is dropped and rebuilt later from the main thread. The context pointer
 * is replaced under GlGate, because a drawing thread may be using the view at that moment.
 */
#include "telvo/gl_instance.h"

#include "platform/pepper/gles2_binding.h"
#include "platform/pepper/module.h"
#include "render/module/gl_gate.h"
#include "telvo/log.h"
#include "telvo/module.h"

namespace {

constexpr uint32_t kColorBufferBit = 0x4000;

// The GL binding is shared by every instance of the process.
int live_instances = 0;

} // namespace

GlInstance::GlInstance(PP_Instance instance)
    : MyInstance(instance), pp::Graphics3DClient(this), callbackFactory_(this) {
  SetView(&view_);
  ++live_instances;
}

GlInstance::~GlInstance() {
  // A view still added: the engine drops the window (its renderer stops drawing) before the
  // engine, the context or the loop go.
  if (windowAdded())
    RemoveWindow();
  // Cancelled before the members go, so that no pending resize, clear or rebuild callback runs on
  // a destroyed instance.
  callbackFactory_.CancelAll();
  CancelRemoval();
  DropContext();
  drawLoop_.reset();
  // The last instance to go releases the shared binding; earlier it would be pulled from under the
  // others.
  if (--live_instances == 0)
    glTerminatePPAPI();
}

bool GlInstance::Init(uint32_t, const char *[], const char *[]) {
  view_.removePending = false;
  view_.removeCallback = nullptr;
  view_.size = &drawSize_;
  view_.drawLoop = nullptr;
  pp::Module *module = pp::Module::Get();
  const int32_t bound = glInitializePPAPI(module ? module->get_browser_interface() : nullptr);
  if (bound != PP_TRUE)
    TELVO_LOG("[%d] glInitializePPAPI result=%d", type(), bound);
  return true;
}

void GlInstance::DidChangeView(const pp::Rect &position, const pp::Rect &) {
  // An empty rectangle keeps the previous size and context.
  if (position.width() == 0 || position.height() == 0)
    return;
  size_ = position.size();
  InitGL(0);
}

void GlInstance::OnRoleSet() { view_.type = static_cast<uint32_t>(type()); }

void GlInstance::InitGL(int32_t) {
  if (size_.width() == 0 || size_.height() == 0) {
    TELVO_ERROR("[%d] wrong pluginSize: %dx%d", type(), size_.width(), size_.height());
    return;
  }
  if (context_) {
    // While a loop exists the buffers belong to its drawing thread, so the resize is queued there;
    // otherwise it is done at once.
    if (drawLoop_) {
      drawLoop_->PostWork(
          callbackFactory_.NewCallback(&GlInstance::ResizeBuffersInDrawingThreadContext), 0);
    } else {
      context_->ResizeBuffers(size_.width(), size_.height());
      // view_.size points at drawSize_, which changes only together with the buffers; size_ may
      // already hold a newer request.
      drawSize_ = size_;
      if (MyModule *module = MyModule::Get())
        module->OnResizeDone(type());
    }
    return;
  }
  const int32_t attributes[] = {PP_GRAPHICS3DATTRIB_ALPHA_SIZE,
                                8,
                                PP_GRAPHICS3DATTRIB_BLUE_SIZE,
                                8,
                                PP_GRAPHICS3DATTRIB_GREEN_SIZE,
                                8,
                                PP_GRAPHICS3DATTRIB_RED_SIZE,
                                8,
                                PP_GRAPHICS3DATTRIB_DEPTH_SIZE,
                                0,
                                PP_GRAPHICS3DATTRIB_STENCIL_SIZE,
                                0,
                                PP_GRAPHICS3DATTRIB_SAMPLES,
                                0,
                                PP_GRAPHICS3DATTRIB_SAMPLE_BUFFERS,
                                0,
                                PP_GRAPHICS3DATTRIB_WIDTH,
                                size_.width(),
                                PP_GRAPHICS3DATTRIB_HEIGHT,
                                size_.height(),
                                PP_GRAPHICS3DATTRIB_NONE};
  auto context = std::make_unique<pp::Graphics3D>(this, attributes);
  if (context->is_null()) {
    TELVO_ERROR("[%d] context is null", type());
    return;
  }
  if (!BindGraphics(*context))
    TELVO_ERROR("[%d] binding the context failed", type());
  {
    // After a loss the view may be drawing (into nothing) meanwhile.
    std::lock_guard<std::recursive_mutex> gate(webrtc::GlGate());
    context_ = std::move(context);
    drawSize_ = size_;
    view_.context = context_.get();
    // Counts every new context, so a reader of the view can tell a rebuilt one from its
    // predecessor even if the pointer value is the same.
    ++view_.contextGeneration;
  }
  glSetCurrentContextPPAPI(context_->pp_resource());
  TELVO_LOG("[%d] GL context initialized", type());
}

bool GlInstance::IsGLAvailable() {
  // Creates a missing context on demand, which needs a nonzero size from DidChangeView. A context
  // that exists but is no longer live is reported as unavailable, not replaced.
  if (!context_)
    InitGL(0);
  return context_ && context_->IsLive();
}

void GlInstance::ResizeBuffersInDrawingThreadContext(int32_t result) {
  if (result != 0)
    TELVO_ERROR("ResizeBuffersInDrawingThreadContext: result = %d", result);
  TELVO_LOG("GlInstance::ResizeBuffersInDrawingThreadContext");
  std::lock_guard<std::recursive_mutex> gate(webrtc::GlGate());
  // The context may have been lost between posting and running. The module is told the resize is
  // done either way.
  if (context_) {
    context_->ResizeBuffers(size_.width(), size_.height());
    drawSize_ = size_;
  }
  if (MyModule *module = MyModule::Get())
    module->OnResizeDone(type());
}

void GlInstance::addView() {
  TELVO_LOG("[%d] addView", type());
  if (!IsGLAvailable()) {
    TELVO_ERROR("addView: GL is not available");
    return;
  }
  if (RefuseSecondAdd())
    return;
  MyModule *module = MyModule::Get();
  if (module)
    module->OnViewAdded(*this);
  // A loop left from an earlier add is reused. A new one must be in view_ before AddWindow, since
  // the renderer finds its loop through the view.
  if (!drawLoop_) {
    drawLoop_ = std::make_unique<pp::MessageLoop>(this);
    view_.drawLoop = drawLoop_.get();
    ResetRemoval();
  }
  AddWindow();
}

void GlInstance::removeView() {
  TELVO_LOG("[%d] removeView", type());
  if (!IsGLAvailable()) {
    TELVO_ERROR("removeView: GL is not available");
    return;
  }
  // Without a loop nothing is drawing, so there is nothing to stop.
  if (!drawLoop_)
    return;
  RequestRemoval(drawLoop_.get());
}

void GlInstance::ReleaseDrawing() {
  // The view's pointer goes before the loop it refers to, and the loop before the clear, because
  // SwapClearedPage returns early while a loop exists.
  view_.drawLoop = nullptr;
  drawLoop_.reset();
  SwapClearedPage(PP_OK);
}

void GlInstance::SwapClearedPage(int32_t) {
  // A view added meanwhile draws the page itself.
  const PPB_OpenGLES2 *gl = pp::GLES2Interface();
  if (!context_ || !gl || drawLoop_)
    return;
  const PP_Resource context = context_->pp_resource();
  glSetCurrentContextPPAPI(context);
  gl->Viewport(context, 0, 0, size_.width(), size_.height());
  gl->ClearColor(context, 0, 0, 0, 1);
  gl->Clear(context, kColorBufferBit);
  // A swap refused while the last picture is still on its way never runs its callback.
  const pp::CompletionCallback done = callbackFactory_.NewCallback(&GlInstance::GLClearDone);
  const int32_t result = context_->SwapBuffers(done);
  // Passing the result on by hand lets GLClearDone see the refusal and consider another try.
  if (result != PP_OK_COMPLETIONPENDING)
    done.Run(result);
}

void GlInstance::GLClearDone(int32_t result) {
  // SwapClearedPage is handed over as the step to repeat; a true result skips the error log.
  if (RetryPageClear(result, callbackFactory_, &GlInstance::SwapClearedPage))
    return;
  if (result != 0)
    TELVO_ERROR("GLClearDone: result = %d", result);
}

void GlInstance::DropContext() {
  std::lock_guard<std::recursive_mutex> gate(webrtc::GlGate());
  // Both steps happen under the gate, so a thread holding it finds either a usable pointer or
  // null, not a destroyed context.
  view_.context = nullptr;
  context_.reset();
}

void GlInstance::Graphics3DContextLost() {
  DropContext();
  if (pp::Module *module = pp::Module::Get()) {
    // Until this runs the view has a null context but keeps its loop. If a view change rebuilds
    // the context first, InitGL finds it and merely resizes.
    pp::CompletionCallback rebuild = callbackFactory_.NewCallback(&GlInstance::InitGL);
    module->core()->CallOnMainThread(0, rebuild.pp_completion_callback(), 0);
  }
}
