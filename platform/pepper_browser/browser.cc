#include "platform/pepper_browser/browser.h"

#include <GLES2/gl2.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <type_traits>
#include <nlohmann/json.hpp>

#include "platform/pepper_browser/gl_context.h"
#include "platform/pepper_browser/host_graphics_2d.h"

namespace pepper_browser {
namespace {

Browser *the_browser = nullptr;

struct HostView : HostResource {
  PP_Rect rect{};
};

struct HostGraphics3D : HostResource, PresentedSurface {
  std::shared_ptr<GlContext> gl;
};

std::shared_ptr<HostGraphics3D> Graphics(PP_Resource id) {
  return Browser::Get()->resources().Get<HostGraphics3D>(id);
}

// PPB_Core
void AddRefResource(PP_Resource id) { Browser::Get()->resources().AddRef(id); }
void ReleaseResource(PP_Resource id) { Browser::Get()->resources().Release(id); }
PP_Time GetTime() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}
PP_TimeTicks GetTimeTicks() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
void CallOnMainThread(int32_t delay_ms, PP_CompletionCallback callback, int32_t result) {
  Browser::Get()->main_loop()->PostWork(callback, delay_ms, result);
}
PP_Bool IsMainThread() { return Browser::Get()->IsMainThread() ? PP_TRUE : PP_FALSE; }
const PPB_Core_1_0 kCore = {&AddRefResource, &ReleaseResource,  &GetTime,
                            &GetTimeTicks,   &CallOnMainThread, &IsMainThread};

// PPB_Instance
PP_Bool BindGraphics(PP_Instance instance, PP_Resource device) {
  if (device && !Graphics(device) && !Browser::Get()->resources().Get<HostGraphics2D>(device))
    return PP_FALSE;
  Browser::Get()->Bind(instance, device);
  return PP_TRUE;
}
PP_Bool IsFullFrame(PP_Instance) { return PP_FALSE; }
const PPB_Instance_1_0 kInstance = {&BindGraphics, &IsFullFrame};

// PPB_Messaging
void PostMessage(PP_Instance instance, PP_Var message) {
  Browser::Get()->Deliver(instance, message);
}
int32_t RegisterMessageHandler(PP_Instance, void *, const void *, PP_Resource) {
  return PP_ERROR_NOTSUPPORTED;
}
void UnregisterMessageHandler(PP_Instance) {}
const PPB_Messaging_1_2 kMessaging12 = {&PostMessage, &RegisterMessageHandler,
                                        &UnregisterMessageHandler};
const PPB_Messaging_1_0 kMessaging10 = {&PostMessage};

// PPB_Var
void VarAddRef(PP_Var var) { Browser::Get()->vars().AddRef(var); }
void VarRelease(PP_Var var) { Browser::Get()->vars().Release(var); }
PP_Var VarFromUtf8(const char *data, uint32_t length) {
  return Browser::Get()->vars().MakeString(data, length);
}
PP_Var VarFromUtf8WithModule(PP_Module, const char *data, uint32_t length) {
  return VarFromUtf8(data, length);
}
const char *VarToUtf8(PP_Var var, uint32_t *length) {
  return Browser::Get()->vars().Text(var, length);
}
PP_Resource VarToResource(PP_Var) { return 0; }
PP_Var VarFromResource(PP_Resource) {
  PP_Var none{};
  none.type = PP_VARTYPE_NULL;
  return none;
}
const PPB_Var_1_2 kVar12 = {&VarAddRef, &VarRelease,    &VarFromUtf8,
                            &VarToUtf8, &VarToResource, &VarFromResource};
const PPB_Var_1_1 kVar11 = {&VarAddRef, &VarRelease, &VarFromUtf8, &VarToUtf8};
const PPB_Var_1_0 kVar10 = {&VarAddRef, &VarRelease, &VarFromUtf8WithModule, &VarToUtf8};

// PPB_View
std::shared_ptr<HostView> ViewOf(PP_Resource id) {
  return Browser::Get()->resources().Get<HostView>(id);
}
PP_Bool IsView(PP_Resource id) { return ViewOf(id) ? PP_TRUE : PP_FALSE; }
PP_Bool GetRect(PP_Resource id, PP_Rect *rect) {
  auto view = ViewOf(id);
  if (!view || !rect)
    return PP_FALSE;
  *rect = view->rect;
  return PP_TRUE;
}
PP_Bool No(PP_Resource) { return PP_FALSE; }
PP_Bool Yes(PP_Resource id) { return IsView(id); }
float One(PP_Resource) { return 1.0f; }
PP_Bool GetScrollOffset(PP_Resource id, PP_Point *offset) {
  if (!offset || !ViewOf(id))
    return PP_FALSE;
  *offset = PP_Point{0, 0};
  return PP_TRUE;
}
const PPB_View_1_2 kView12 = {&IsView, &GetRect,        &No, &Yes, &Yes, &GetRect, &One,
                              &One,    &GetScrollOffset};
const PPB_View_1_1 kView11 = {&IsView, &GetRect, &No, &Yes, &Yes, &GetRect, &One, &One};
const PPB_View_1_0 kView10 = {&IsView, &GetRect, &No, &Yes, &Yes, &GetRect};

// PPB_MessageLoop
PP_Resource LoopCreate(PP_Instance) {
  auto loop = std::make_shared<HostMessageLoop>();
  loop->resource_id = Browser::Get()->resources().Add(loop);
  return loop->resource_id;
}
PP_Resource LoopForMainThread() {
  const PP_Resource id = Browser::Get()->main_loop()->resource_id;
  Browser::Get()->resources().AddRef(id);
  return id;
}
PP_Resource LoopCurrent() {
  auto loop = HostMessageLoop::Current();
  if (!loop)
    return 0;
  Browser::Get()->resources().AddRef(loop->resource_id);
  return loop->resource_id;
}
std::shared_ptr<HostMessageLoop> LoopOf(PP_Resource id) {
  return Browser::Get()->resources().Get<HostMessageLoop>(id);
}
int32_t LoopAttach(PP_Resource id) {
  auto loop = LoopOf(id);
  return loop ? HostMessageLoop::AttachToCurrentThread(loop) : PP_ERROR_BADRESOURCE;
}
int32_t LoopRun(PP_Resource id) {
  auto loop = LoopOf(id);
  return loop ? loop->Run() : PP_ERROR_BADRESOURCE;
}
int32_t LoopPostWork(PP_Resource id, PP_CompletionCallback callback, int64_t delay_ms) {
  auto loop = LoopOf(id);
  if (!loop)
    return PP_ERROR_BADRESOURCE;
  loop->PostWork(callback, delay_ms, PP_OK);
  return PP_OK;
}
int32_t LoopPostQuit(PP_Resource id, PP_Bool should_destroy) {
  auto loop = LoopOf(id);
  if (!loop)
    return PP_ERROR_BADRESOURCE;
  loop->PostQuit(should_destroy == PP_TRUE);
  return PP_OK;
}
const PPB_MessageLoop_1_0 kMessageLoop = {&LoopCreate,  &LoopForMainThread, &LoopCurrent,
                                          &LoopAttach,  &LoopRun,           &LoopPostWork,
                                          &LoopPostQuit};

// PPB_Graphics3D
int32_t GetAttribMaxValue(PP_Resource, int32_t, int32_t *) { return PP_ERROR_NOTSUPPORTED; }
PP_Resource Graphics3DCreate(PP_Instance instance, PP_Resource, const int32_t attrib_list[]) {
  Browser *browser = Browser::Get();
  if (!browser->options().offer_3d)
    return 0;
  int width = 1;
  int height = 1;
  for (int i = 0; attrib_list && attrib_list[i] != PP_GRAPHICS3DATTRIB_NONE; i += 2) {
    if (attrib_list[i] == PP_GRAPHICS3DATTRIB_WIDTH)
      width = attrib_list[i + 1];
    else if (attrib_list[i] == PP_GRAPHICS3DATTRIB_HEIGHT)
      height = attrib_list[i + 1];
  }
  auto graphics = std::make_shared<HostGraphics3D>();
  graphics->gl = GlContext::Create(width, height);
  if (!graphics->gl)
    return 0;
  graphics->instance = instance;
  return browser->resources().Add(graphics);
}
PP_Bool IsGraphics3D(PP_Resource id) {
  auto graphics = Graphics(id);
  return graphics && !graphics->gl->lost ? PP_TRUE : PP_FALSE;
}
int32_t GetAttribs(PP_Resource, int32_t[]) { return PP_ERROR_NOTSUPPORTED; }
int32_t SetAttribs(PP_Resource, const int32_t[]) { return PP_ERROR_NOTSUPPORTED; }
int32_t GetError(PP_Resource id) {
  auto graphics = Graphics(id);
  return !graphics ? PP_ERROR_BADRESOURCE : graphics->gl->lost ? PP_ERROR_CONTEXT_LOST : PP_OK;
}
int32_t ResizeBuffers(PP_Resource id, int32_t width, int32_t height) {
  auto graphics = Graphics(id);
  if (!graphics)
    return PP_ERROR_BADRESOURCE;
  return graphics->gl->Resize(width, height) ? PP_OK : PP_ERROR_BADARGUMENT;
}
int32_t SwapBuffers(PP_Resource id, PP_CompletionCallback callback) {
  auto graphics = Graphics(id);
  if (!graphics)
    return PP_ERROR_BADRESOURCE;
  if (graphics->gl->lost)
    return PP_ERROR_CONTEXT_LOST;
  if (callback.func && graphics->presenting)
    return PP_ERROR_INPROGRESS;
  // Read back here, where the plugin draws; shown by the page's compositor.
  Picture picture;
  picture.rgba = graphics->gl->Present(&picture.width, &picture.height);
  return Browser::Get()->presenter().Present(graphics, std::move(picture), callback);
}
const PPB_Graphics3D_1_0 kGraphics3D = {&GetAttribMaxValue, &Graphics3DCreate, &IsGraphics3D,
                                        &GetAttribs,        &SetAttribs,       &GetError,
                                        &ResizeBuffers,     &SwapBuffers};

// PPB_OpenGLES2: each call runs with its context current on the calling thread.
void Gl(PP_Resource id, const std::function<void()> &calls) {
  if (auto graphics = Graphics(id))
    graphics->gl->Use(calls);
}
// A call on a context the host does not know does nothing and answers 0.
template <class Result, class Call> Result RunGl(PP_Resource id, const Call &call) {
  if constexpr (std::is_void_v<Result>) {
    Gl(id, call);
  } else {
    Result answer{};
    Gl(id, [&] { answer = call(); });
    return answer;
  }
}
#define HOST_GLES2_CALL(result, name, parameters, arguments)                                      \
  result Host##name PPB_GLES2_WITH_CONTEXT parameters {                                           \
    return RunGl<result>(context, [&] { return gl##name arguments; });                             \
  }
PPB_GLES2_CALLS(HOST_GLES2_CALL)
#undef HOST_GLES2_CALL
#define HOST_GLES2_ENTRY(result, name, parameters, arguments) &Host##name,
const PPB_OpenGLES2 kOpenGLES2 = {PPB_GLES2_CALLS(HOST_GLES2_ENTRY)};
#undef HOST_GLES2_ENTRY

// PPB_InputEvent: the host delivers no input events.
int32_t RequestInputEvents(PP_Instance, uint32_t) { return PP_OK; }
void ClearInputEventRequest(PP_Instance, uint32_t) {}
PP_Bool IsInputEvent(PP_Resource) { return PP_FALSE; }
int32_t GetType(PP_Resource) { return -1; }
PP_TimeTicks GetTimeStamp(PP_Resource) { return 0; }
uint32_t GetModifiers(PP_Resource) { return 0; }
const PPB_InputEvent_1_0 kInputEvent = {
    &RequestInputEvents, &RequestInputEvents, &ClearInputEventRequest, &IsInputEvent, &GetType,
    &GetTimeStamp,       &GetModifiers};

} // namespace

Browser::Browser(const BrowserOptions &options)
    : options_(options), main_thread_(std::this_thread::get_id()),
      main_loop_(std::make_shared<HostMessageLoop>()), presenter_(main_loop_, options.frames_dir) {
  the_browser = this;
  main_loop_->resource_id = resources_.Add(main_loop_);
  HostMessageLoop::AttachToCurrentThread(main_loop_);
}

Browser::~Browser() {
  HostMessageLoop::DetachFromCurrentThread();
  the_browser = nullptr;
}

Browser *Browser::Get() { return the_browser; }

const void *Browser::GetInterface(const char *name) {
  struct Table {
    const char *name;
    const void *table;
  };
  static const Table kTables[] = {
      {PPB_CORE_INTERFACE_1_0, &kCore},
      {PPB_INSTANCE_INTERFACE_1_0, &kInstance},
      {PPB_MESSAGING_INTERFACE_1_2, &kMessaging12},
      {PPB_MESSAGING_INTERFACE_1_0, &kMessaging10},
      {PPB_VAR_INTERFACE_1_2, &kVar12},
      {PPB_VAR_INTERFACE_1_1, &kVar11},
      {PPB_VAR_INTERFACE_1_0, &kVar10},
      {PPB_VIEW_INTERFACE_1_2, &kView12},
      {PPB_VIEW_INTERFACE_1_1, &kView11},
      {PPB_VIEW_INTERFACE_1_0, &kView10},
      {PPB_MESSAGELOOP_INTERFACE_1_0, &kMessageLoop},
      {PPB_GRAPHICS_3D_INTERFACE_1_0, &kGraphics3D},
      {PPB_OPENGLES2_INTERFACE_1_0, &kOpenGLES2},
      {PPB_INPUT_EVENT_INTERFACE_1_0, &kInputEvent},
      {PPB_GRAPHICS_2D_INTERFACE_1_1, Graphics2DTable11()},
      {PPB_GRAPHICS_2D_INTERFACE_1_0, Graphics2DTable10()},
      {PPB_IMAGEDATA_INTERFACE_1_0, ImageDataTable()},
  };
  if (!name || !the_browser)
    return nullptr;
  if (the_browser->options_.withheld.count(name) != 0)
    return nullptr;
  for (const Table &entry : kTables) {
    if (std::strcmp(name, entry.name) == 0)
      return entry.table;
  }
  return nullptr;
}

PP_Resource Browser::MakeView(int width, int height) {
  auto view = std::make_shared<HostView>();
  view->rect = PP_Rect{{0, 0}, {width, height}};
  return resources_.Add(view);
}

bool Browser::LoseContext(PP_Instance instance) {
  auto graphics = Graphics(BoundContext(instance));
  if (!graphics)
    return false;
  graphics->gl->lost = true;
  return true;
}

namespace {

// A bridge envelope is written decoded, so that the page's view of it reads plainly; any other
// value as it came.
nlohmann::json PageLine(PP_Instance instance, const nlohmann::json &value) {
  nlohmann::json line = {{"instance", instance}};
  if (value.is_string()) {
    const nlohmann::json envelope = nlohmann::json::parse(value.get<std::string>(), nullptr, false);
    if (envelope.is_array() && envelope.size() == 3 && envelope[0].is_number_integer() &&
        envelope[1].is_number_integer() && envelope[2].is_string()) {
      const nlohmann::json payload =
          nlohmann::json::parse(envelope[2].get<std::string>(), nullptr, false);
      if (!payload.is_discarded()) {
        line["kind"] = envelope[0];
        line["seq"] = envelope[1];
        line["payload"] = payload;
        return line;
      }
    }
  }
  line["message"] = value;
  return line;
}

} // namespace

void Browser::Deliver(PP_Instance instance, const PP_Var &message) {
  nlohmann::json value;
  uint32_t length = 0;
  if (const char *data = vars_.Text(message, &length))
    value = std::string(data, length);
  else if (message.type == PP_VARTYPE_INT32)
    value = message.value.as_int;
  else if (message.type == PP_VARTYPE_DOUBLE)
    value = message.value.as_double;
  else if (message.type == PP_VARTYPE_BOOL)
    value = message.value.as_bool == PP_TRUE;
  const std::string text =
      value.is_string() ? value.get<std::string>()
                        : value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::function<void()> listener;
  {
    std::lock_guard<std::mutex> hold(page_lock_);
    const std::string out =
        PageLine(instance, value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::fprintf(options_.messages, "%s\n", out.c_str());
    std::fflush(options_.messages);
    received_.push_back({instance, text});
    listener = listener_;
  }
  if (listener)
    listener();
}

std::vector<PageMessage> Browser::MessagesSince(size_t first) {
  std::lock_guard<std::mutex> hold(page_lock_);
  if (first >= received_.size())
    return {};
  return std::vector<PageMessage>(received_.begin() + first, received_.end());
}

void Browser::SetMessageListener(std::function<void()> listener) {
  std::lock_guard<std::mutex> hold(page_lock_);
  listener_ = std::move(listener);
}

void Browser::Bind(PP_Instance instance, PP_Resource context) {
  std::lock_guard<std::mutex> hold(bound_lock_);
  for (auto &entry : bound_) {
    if (entry.first == instance) {
      entry.second = context;
      return;
    }
  }
  bound_.emplace_back(instance, context);
}

PP_Resource Browser::BoundContext(PP_Instance instance) {
  std::lock_guard<std::mutex> hold(bound_lock_);
  for (auto &entry : bound_) {
    if (entry.first == instance)
      return entry.second;
  }
  return 0;
}

} // namespace pepper_browser
