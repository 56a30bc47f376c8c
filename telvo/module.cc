/*
 * Ties the page, the engine and the plugin's instances together for one process: the constructor
 * makes the bridge and becomes its listener, and InitVoip hands that bridge to the engine wrapper.
 * Views report their coming and going through OnViewAdded and OnViewRemoved, which keep
 * viewOwners_ and tell the page the new count. DestroyVoip walks that set before it lets the
 * wrapper go.
 */
#include "telvo/module.h"

#include <unistd.h>

#include "telvo/instance.h"
#include "telvo/json_fields.h"
#include "telvo/log.h"
#include "telvo/voip_wrapper.h"

MyModule::MyModule(InstanceFactory newInstance)
    : newInstance_(newInstance), bridge_(std::make_unique<NaclBridge>()) {
  TELVO_LOG("pid = %lu", static_cast<unsigned long>(getpid()));
  bridge_->SetListener(this);
}

MyModule::~MyModule() {
  // The wrapper was given a raw pointer to the bridge, so it has to go first.
  voipWrapper_.reset();
  bridge_.reset();
  instances_.clear();
}

MyModule *MyModule::Get() { return static_cast<MyModule *>(pp::Module::Get()); }

bool MyModule::Init() { return true; }

pp::Instance *MyModule::CreateInstance(PP_Instance instance) { return newInstance_(instance); }

void MyModule::InitVoip(const std::string &path) {
  // A second call keeps the running wrapper and ignores the new path.
  if (!voipWrapper_)
    voipWrapper_ = std::make_unique<VoipWrapper>(path, bridge_.get());
}

void MyModule::DestroyVoip() {
  // Each drop leaves the set.
  const std::set<MyInstance *> owners = viewOwners_;
  for (MyInstance *owner : owners)
    owner->DropViewOfGoingEngine();
  voipWrapper_.reset();
}

void MyModule::RegisterInstance(int type, MyInstance *instance) { instances_[type] = instance; }

void MyModule::UnregisterInstance(int type, MyInstance *instance) {
  // A newer instance may have taken the type over; the old one must not erase its entry.
  if (FindInstance(type) == instance)
    instances_.erase(type);
}

MyInstance *MyModule::FindInstance(int type) const {
  auto found = instances_.find(type);
  return found == instances_.end() ? nullptr : found->second;
}

void MyModule::OnViewAdded(MyInstance &instance) {
  viewOwners_.insert(&instance);
  bridge_->PostMessage(
      {{"command", "voip_viewAdded"}, {"views", viewOwners_.size()}, {"type", instance.type()}});
}

void MyModule::OnViewRemoved(MyInstance &instance) {
  viewOwners_.erase(&instance);
  bridge_->PostMessage(
      {{"command", "voip_viewRemoved"}, {"views", viewOwners_.size()}, {"type", instance.type()}});
}

void MyModule::OnResizeDone(int type) {
  bridge_->PostMessage({{"command", "voip_resizeDone"}, {"type", type}});
}

void MyModule::OnReply(const nlohmann::json &data, int32_t seq) {
  // The log line cuts a long reply; the bridge refused any nested too deep to be written.
  TELVO_LOG("reply received; seq=%d, message=%s", seq, telvo::ToCompactText(data).c_str());
}
