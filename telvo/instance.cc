#include "telvo/instance.h"

#include <cstring>

#include "platform/pepper/gles2_binding.h"
#include "platform/pepper/module.h"
#include "platform/pepper/var.h"
#include "telvo/json_fields.h"
#include "telvo/log.h"
#include "telvo/module.h"
#include "telvo/voip_wrapper.h"

namespace {

constexpr int kMain = 1;
constexpr int kSecondary = 2;
constexpr uint32_t kColorBufferBit = 0x4000;

// The GL binding is shared by every instance of the process.
int live_instances = 0;

voip2::Voip2 *Engine() {
  MyModule *module = MyModule::Get();
  VoipWrapper *wrapper = module ? module->voip_wrapper() : nullptr;
  return wrapper ? wrapper->voip() : nullptr;
}

} // namespace

MyInstance::MyInstance(PP_Instance instance)
    : pp::Instance(instance), pp::Graphics3DClient(this), callbackFactory_(this) {
  ++live_instances;
}

MyInstance::~MyInstance() {
  MyModule *module = MyModule::Get();
  // A view still added: the engine drops the window (its renderer stops drawing) before the
  // engine, the context or the loop go.
  if (windowAdded_) {
    if (voip2::Voip2 *engine = Engine())
      engine->WindowRemove(&view_);
    windowAdded_ = false;
    if (module)
      module->OnViewRemoved(type_);
  }
  if (type_ == kMain && module) {
    module->bridge()->DetachInstance();
    module->DestroyVoip();
  }
  callbackFactory_.CancelAll();
  // A removal the renderer never finished: its callback is run now, as aborted, so it is freed.
  if (removalStarted_ && !removalDone_)
    removeCallback_.Run(PP_ERROR_ABORTED);
  view_.context = nullptr;
  context_.reset();
  drawLoop_.reset();
  if (type_ != 0 && module)
    module->UnregisterInstance(type_);
  if (--live_instances == 0)
    glTerminatePPAPI();
}

bool MyInstance::Init(uint32_t, const char *[], const char *[]) {
  view_.removePending = false;
  view_.removeCallback = nullptr;
  view_.size = &size_;
  view_.drawLoop = nullptr;
  pp::Module *module = pp::Module::Get();
  const int32_t bound = glInitializePPAPI(module ? module->get_browser_interface() : nullptr);
  if (bound != PP_TRUE)
    TELVO_LOG("[%d] glInitializePPAPI result=%d", type_, bound);
  return true;
}

void MyInstance::DidChangeView(const pp::Rect &position, const pp::Rect &) {
  if (position.width() == 0 || position.height() == 0)
    return;
  size_ = position.size();
  InitGL(0);
}

void MyInstance::HandleMessage(const pp::Var &message) {
  if (type_ == 0) {
    HandleFirstMessage(message);
    return;
  }
  if (type_ != kMain)
    return;
  if (MyModule *module = MyModule::Get())
    module->bridge()->HandleMessage(message);
}

void MyInstance::HandleFirstMessage(const pp::Var &message) {
  if (!message.is_string()) {
    TELVO_ERROR("[MyInstance::HandleMessage] message is not string");
    return;
  }
  nlohmann::json object;
  try {
    object = nlohmann::json::parse(message.AsString());
  } catch (const std::exception &error) {
    TELVO_ERROR("[MyInstance::HandleMessage] json payload parser error: %s", error.what());
    return;
  }
  const std::string instance_type = GetJsonString(object, "instance_type");
  const std::string voip_path = GetJsonString(object, "voip_path");
  TELVO_LOG("voip_path = %s", voip_path.c_str());
  MyModule *module = MyModule::Get();
  if (!module)
    return;
  if (instance_type == "main") {
    SetRole(kMain);
    module->bridge()->AttachInstance(this);
    module->RegisterInstance(kMain, this);
    module->InitVoip(voip_path);
  } else if (instance_type == "secondary") {
    SetRole(kSecondary);
    module->RegisterInstance(kSecondary, this);
  }
}

void MyInstance::SetRole(int type) {
  type_ = type;
  view_.type = static_cast<uint32_t>(type);
  settings_ = voip2::WindowSettings();
  if (type == kMain) {
    settings_.no_self_view = 1;
    settings_.themes[0].hide_self_view = 1;
    settings_.themes[0].layout_type = 0;
  } else {
    settings_.self_view_only = 1;
    settings_.themes[0].layout_type = 1;
  }
}

void MyInstance::InitGL(int32_t) {
  if (size_.width() == 0 || size_.height() == 0) {
    TELVO_ERROR("[%d] wrong pluginSize: %dx%d", type_, size_.width(), size_.height());
    return;
  }
  if (context_) {
    if (drawLoop_) {
      drawLoop_->PostWork(
          callbackFactory_.NewCallback(&MyInstance::ResizeBuffersInDrawingThreadContext), 0);
    } else {
      context_->ResizeBuffers(size_.width(), size_.height());
      if (MyModule *module = MyModule::Get())
        module->OnResizeDone(type_);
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
    TELVO_ERROR("[%d] context is null", type_);
    return;
  }
  if (!BindGraphics(*context))
    TELVO_ERROR("[%d] binding the context failed", type_);
  context_ = std::move(context);
  glSetCurrentContextPPAPI(context_->pp_resource());
  view_.context = context_.get();
  TELVO_LOG("[%d] GL context initialized", type_);
}

bool MyInstance::IsGLAvailable() {
  if (!context_)
    InitGL(0);
  return context_ && context_->IsLive();
}

void MyInstance::ResizeBuffersInDrawingThreadContext(int32_t result) {
  if (result != 0)
    TELVO_ERROR("ResizeBuffersInDrawingThreadContext: result = %d", result);
  TELVO_LOG("MyInstance::ResizeBuffersInDrawingThreadContext");
  if (context_)
    context_->ResizeBuffers(size_.width(), size_.height());
  if (MyModule *module = MyModule::Get())
    module->OnResizeDone(type_);
}

void MyInstance::addView() {
  TELVO_LOG("[%d] addView", type_);
  if (!IsGLAvailable()) {
    TELVO_ERROR("addView: GL is not available");
    return;
  }
  MyModule *module = MyModule::Get();
  if (module)
    module->OnViewAdded(type_);
  if (!drawLoop_) {
    drawLoop_ = std::make_unique<pp::MessageLoop>(this);
    view_.drawLoop = drawLoop_.get();
    view_.removeCallback = nullptr;
    removalStarted_ = false;
    removalDone_ = false;
  }
  if (voip2::Voip2 *engine = Engine()) {
    engine->WindowAdd(&view_, &settings_);
    windowAdded_ = true;
  }
}

void MyInstance::removeView() {
  TELVO_LOG("[%d] removeView", type_);
  if (!IsGLAvailable()) {
    TELVO_ERROR("removeView: GL is not available");
    return;
  }
  if (!drawLoop_)
    return;
  drawLoop_->PostWork(callbackFactory_.NewCallback(&MyInstance::PrepareMainWindowRemove), 0);
}

void MyInstance::PrepareMainWindowRemove(int32_t result) {
  if (result != 0)
    TELVO_LOG("result=%d", result);
  TELVO_LOG("[%d] PrepareMainWindowRemove", type_);
  view_.removePending = true;
  // One callback per drawing loop: the renderer runs it once, a second one would never run.
  if (!removalStarted_) {
    removalStarted_ = true;
    removeCallback_ = callbackFactory_.NewCallback(&MyInstance::MainWindowRemove);
    view_.removeCallback = &removeCallback_;
  }
}

void MyInstance::MainWindowRemove(int32_t result) {
  if (result != 0)
    TELVO_LOG("result=%d", result);
  TELVO_LOG("[%d] MainWindowRemove", type_);
  removalDone_ = true;
  view_.removePending = false;
  pp::MessageLoop::GetForMainThread().PostWork(
      callbackFactory_.NewCallback(&MyInstance::MainWindowRemove_MainThread), 0);
}

void MyInstance::MainWindowRemove_MainThread(int32_t) {
  TELVO_LOG("[%d] MainWindowRemove_MainThread", type_);
  if (voip2::Voip2 *engine = Engine())
    engine->WindowRemove(&view_);
  windowAdded_ = false;
  if (MyModule *module = MyModule::Get())
    module->OnViewRemoved(type_);
  view_.drawLoop = nullptr;
  drawLoop_.reset();
  const PPB_OpenGLES2 *gl = pp::GLES2Interface();
  if (!context_ || !gl)
    return;
  const PP_Resource context = context_->pp_resource();
  glSetCurrentContextPPAPI(context);
  gl->Viewport(context, 0, 0, size_.width(), size_.height());
  gl->ClearColor(context, 0, 0, 0, 1);
  gl->Clear(context, kColorBufferBit);
  context_->SwapBuffers(callbackFactory_.NewCallback(&MyInstance::GLClearDone));
}

void MyInstance::GLClearDone(int32_t result) {
  if (result != 0)
    TELVO_ERROR("GLClearDone: result = %d", result);
}

void MyInstance::Graphics3DContextLost() {
  view_.context = nullptr;
  context_.reset();
  if (pp::Module *module = pp::Module::Get()) {
    pp::CompletionCallback rebuild = callbackFactory_.NewCallback(&MyInstance::InitGL);
    module->core()->CallOnMainThread(0, rebuild.pp_completion_callback(), 0);
  }
}

void MyInstance::PostToPage(const std::string &text) { PostMessage(pp::Var(text)); }
