/*
 * Gives a plugin element its role from the page's messages, passes a main element's later ones to
 * the bridge, and adds and removes its view as an engine window. A removal crosses threads:
 * RequestRemoval posts PrepareMainWindowRemove to the drawing loop, which raises the shared flag
 * and publishes a callback; once the drawing side runs it, MainWindowRemove posts the last step to
 * the main thread, where the window is dropped and the drawing released. SetView must come before
 * any of this, and ResetRemoval belongs to each new drawing loop.
 */
#include "telvo/instance.h"

#include <nlohmann/json.hpp>

#include "platform/pepper/module.h"
#include "telvo/json_fields.h"
#include "telvo/log.h"
#include "telvo/module.h"
#include "telvo/voip_wrapper.h"

MyInstance::MyInstance(PP_Instance instance) : pp::Instance(instance), removalCallbacks_(this) {}

MyInstance::~MyInstance() {
  MyModule *module = MyModule::Get();
  if (!module)
    return;
  // The engine ends with the main instance the bridge serves; an earlier main instance of the
  // page takes neither with it.
  if (type_ == kMain && module->bridge()->DetachInstance(this))
    module->DestroyVoip();
  // Type 0 means no role was ever learnt, so the instance was not registered either.
  if (type_ != 0)
    module->UnregisterInstance(type_, this);
}

voip2::Voip2 *MyInstance::Engine() {
  MyModule *module = MyModule::Get();
  VoipWrapper *wrapper = module ? module->voip_wrapper() : nullptr;
  return wrapper ? wrapper->voip() : nullptr;
}

void MyInstance::AddWindow() {
  // Set even when there is no engine, so a later RemoveWindow still reports the view to the
  // module.
  windowAdded_ = true;
  if (voip2::Voip2 *engine = Engine())
    engine->WindowAdd(view_, &settings_);
}

void MyInstance::RemoveWindow() {
  if (!windowAdded_)
    return;
  // Cleared before the calls below, so a second RemoveWindow returns at the top and the module
  // counts one removal.
  windowAdded_ = false;
  if (voip2::Voip2 *engine = Engine())
    engine->WindowRemove(view_);
  if (MyModule *module = MyModule::Get())
    module->OnViewRemoved(*this);
}

bool MyInstance::RefuseSecondAdd() const {
  if (!windowAdded_)
    return false;
  TELVO_LOG("[%d] addView: the view is already added", type_);
  return true;
}

void MyInstance::DropViewOfGoingEngine() {
  // A requested removal ends in RemoveWindow and ReleaseDrawing itself; doing both here as well
  // would release the drawing under its steps.
  if (!windowAdded_ || removalRequested_)
    return;
  RemoveWindow();
  ReleaseDrawing();
}

void MyInstance::ResetRemoval() {
  *viewRemoveCallback_ = nullptr;
  removalRequested_ = false;
  removalStarted_ = false;
  removalDone_ = false;
}

void MyInstance::RequestRemoval(pp::MessageLoop *drawLoop) {
  // Set before the post, so DropViewOfGoingEngine already stands back while the step is queued.
  removalRequested_ = true;
  drawLoop->PostWork(removalCallbacks_.NewCallback(&MyInstance::PrepareMainWindowRemove), 0);
}

void MyInstance::PrepareMainWindowRemove(int32_t result) {
  if (result != 0)
    TELVO_LOG("result=%d", result);
  TELVO_LOG("[%d] PrepareMainWindowRemove", type_);
  *removePending_ = true;
  // One callback per drawing loop: the drawing side runs it once, a second one would never run.
  if (!removalStarted_) {
    removalStarted_ = true;
    // Kept in a member because the drawing side is given its address, not a copy.
    removeCallback_ = removalCallbacks_.NewCallback(&MyInstance::MainWindowRemove);
    *viewRemoveCallback_ = &removeCallback_;
  }
}

void MyInstance::MainWindowRemove(int32_t result) {
  if (result != 0)
    TELVO_LOG("result=%d", result);
  TELVO_LOG("[%d] MainWindowRemove", type_);
  // Tells CancelRemoval that the one-shot callback is used up and must not be run again.
  removalDone_ = true;
  *removePending_ = false;
  pp::MessageLoop::GetForMainThread().PostWork(
      removalCallbacks_.NewCallback(&MyInstance::MainWindowRemove_MainThread), 0);
}

void MyInstance::MainWindowRemove_MainThread(int32_t) {
  TELVO_LOG("[%d] MainWindowRemove_MainThread", type_);
  RemoveWindow();
  pageClearRetries_ = 0;
  ReleaseDrawing();
}

bool MyInstance::PageClearMayRetry(int32_t result) {
  constexpr int kMaxRetries = 30;
  // The order matters: a retry is counted only for an in-progress result with a module present.
  // Calls 1 to 30 answer true and the 31st false, about half a second at 17 ms each.
  return result == PP_ERROR_INPROGRESS && pp::Module::Get() && ++pageClearRetries_ <= kMaxRetries;
}

void MyInstance::CallOnMainThreadAtNextRefresh(const pp::CompletionCallback &callback) {
  constexpr int kRefreshMs = 17;
  pp::Module::Get()->core()->CallOnMainThread(kRefreshMs, callback.pp_completion_callback(), 0);
}

void MyInstance::CancelRemoval() {
  // Cancelling comes first, so the Run below frees the callback without entering MainWindowRemove,
  // which would post another step to an instance being destroyed.
  removalCallbacks_.CancelAll();
  if (removalStarted_ && !removalDone_)
    removeCallback_.Run(PP_ERROR_ABORTED);
}

void MyInstance::HandleMessage(const pp::Var &message) {
  if (type_ == 0) {
    HandleFirstMessage(message);
    return;
  }
  if (type_ != kMain)
    return;
  if (MyModule *module = MyModule::Get())
    module->bridge()->HandleMessage(message, this);
}

// A message that is no string, does not parse or names no known type leaves type_ at 0, so the
// next message is tried here again.
void MyInstance::HandleFirstMessage(const pp::Var &message) {
  if (!message.is_string()) {
    TELVO_ERROR("[MyInstance::HandleMessage] message is not string");
    return;
  }
  nlohmann::json object;
  std::string error;
  if (!telvo::ParsePageJson(message.AsString(), &object, &error)) {
    TELVO_ERROR("[MyInstance::HandleMessage] json payload parser error: %s", error.c_str());
    return;
  }
  if (AnswerCallBeforeRole(object))
    return;
  const std::string instance_type = GetJsonString(object, "instance_type");
  MyModule *module = MyModule::Get();
  if (!module)
    return;
  if (instance_type == "main") {
    // The role, bridge and registration are set before voip_path is read, so a refused path still
    // leaves a main instance whose calls reach the bridge.
    SetRole(kMain);
    module->bridge()->AttachInstance(this);
    module->RegisterInstance(kMain, this);
    // The page names its data folder; one it cannot have meant (no text, empty, cut at a NUL)
    // makes no engine, and every call is answered that there is none.
    try {
      const std::string voip_path = telvo::RequireName(object, "voip_path");
      TELVO_LOG("voip_path = %s", voip_path.c_str());
      module->InitVoip(voip_path);
    } catch (const telvo::FieldError &refused) {
      TELVO_ERROR("[MyInstance::HandleMessage] voip_path refused: %s", refused.what());
    }
  } else if (instance_type == "secondary") {
    SetRole(kSecondary);
    module->RegisterInstance(kSecondary, this);
  }
}

bool MyInstance::AnswerCallBeforeRole(const nlohmann::json &message) {
  int32_t kind = 0;
  int32_t seq = 0;
  std::string payload;
  std::string error;
  if (!NaclBridge::ReadEnvelope(message, &kind, &seq, &payload, &error) || kind != kCall)
    return false;
  // The page waits for the call's answer; a page that keeps calling is logged once.
  if (!loggedCallBeforeRole_) {
    loggedCallBeforeRole_ = true;
    TELVO_ERROR("[MyInstance::HandleMessage] a call before the instance has a role (seq %d): "
                "answered that there is no engine",
                seq);
  }
  // The reply carries the call's own seq, by which the page can match it.
  PostToPage(NaclBridge::Frame({{"error", "no engine"}}, seq, kReply));
  return true;
}

void MyInstance::SetRole(int type) {
  type_ = type;
  settings_ = voip2::WindowSettings();
  if (type == kMain) {
    settings_.no_self_view = 1;
    settings_.themes[0].hide_self_view = 1;
    settings_.themes[0].layout_type = 0;
  } else {
    settings_.self_view_only = 1;
    settings_.themes[0].layout_type = 1;
  }
  // Runs last, when type_ and the settings are already in place for the build's override.
  OnRoleSet();
}

void MyInstance::PostToPage(const std::string &text) { PostMessage(pp::Var(text)); }
