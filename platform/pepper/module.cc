#include "platform/pepper/module.h"

#include <atomic>

#include "platform/pepper/input_event.h"
#include "platform/pepper/instance.h"
#include "platform/pepper/var.h"
#include "platform/pepper/view.h"

namespace pp {
namespace {

std::atomic<Module *> process_module{nullptr};

} // namespace

// Turns the host's calls on the plugin's tables into calls on the instance objects.
class InstanceDispatch {
public:
  static PP_Bool DidCreate(PP_Instance pp_instance, uint32_t argc, const char *argn[],
                           const char *argv[]) {
    Module *module = Module::Get();
    if (!module)
      return PP_FALSE;
    Instance *instance = module->CreateInstance(pp_instance);
    if (!instance)
      return PP_FALSE;
    module->instances_[pp_instance] = instance;
    if (!instance->Init(argc, argn, argv)) {
      module->instances_.erase(pp_instance);
      delete instance;
      return PP_FALSE;
    }
    return PP_TRUE;
  }

  static void DidDestroy(PP_Instance pp_instance) {
    Module *module = Module::Get();
    if (!module)
      return;
    auto found = module->instances_.find(pp_instance);
    if (found == module->instances_.end())
      return;
    Instance *instance = found->second;
    module->instances_.erase(found);
    delete instance;
  }

  static void DidChangeView(PP_Instance pp_instance, PP_Resource view) {
    if (Instance *instance = Find(pp_instance))
      instance->DidChangeView(View(view));
  }

  static void DidChangeFocus(PP_Instance pp_instance, PP_Bool has_focus) {
    if (Instance *instance = Find(pp_instance))
      instance->DidChangeFocus(has_focus == PP_TRUE);
  }

  static PP_Bool HandleDocumentLoad(PP_Instance, PP_Resource) { return PP_FALSE; }

  static void HandleMessage(PP_Instance pp_instance, PP_Var message) {
    if (Instance *instance = Find(pp_instance))
      instance->HandleMessage(Var(message));
  }

  static PP_Bool HandleInputEvent(PP_Instance pp_instance, PP_Resource event) {
    Instance *instance = Find(pp_instance);
    if (!instance)
      return PP_FALSE;
    return instance->HandleInputEvent(InputEvent(event)) ? PP_TRUE : PP_FALSE;
  }

private:
  static Instance *Find(PP_Instance pp_instance) {
    Module *module = Module::Get();
    return module ? module->InstanceForPPInstance(pp_instance) : nullptr;
  }
};

namespace {

const PPP_Instance_1_1 kInstanceTable = {
    &InstanceDispatch::DidCreate,          &InstanceDispatch::DidDestroy,
    &InstanceDispatch::DidChangeView,      &InstanceDispatch::DidChangeFocus,
    &InstanceDispatch::HandleDocumentLoad,
};
const PPP_Messaging_1_0 kMessagingTable = {&InstanceDispatch::HandleMessage};
const PPP_InputEvent_0_1 kInputEventTable = {&InstanceDispatch::HandleInputEvent};

} // namespace

Module::Module() = default;

Module::~Module() {
  if (process_module.load() == this)
    process_module.store(nullptr);
}

Module *Module::Get() { return process_module.load(); }

void Module::Set(Module *module) { process_module.store(module); }

bool Module::InternalInit(PP_Module module, PPB_GetInterface get_browser_interface) {
  pp_module_ = module;
  get_browser_interface_ = get_browser_interface;
  if (!get_browser_interface)
    return false;
  core_ = static_cast<const PPB_Core_1_0 *>(get_browser_interface(PPB_CORE_INTERFACE_1_0));
  if (!core_)
    return false;
  return Init();
}

const void *Module::GetBrowserInterface(const char *name) const {
  return get_browser_interface_ ? get_browser_interface_(name) : nullptr;
}

const void *Module::GetPluginInterface(const char *name) const {
  const std::string wanted = name ? name : "";
  if (wanted == PPP_INSTANCE_INTERFACE_1_1)
    return &kInstanceTable;
  if (wanted == PPP_MESSAGING_INTERFACE_1_0)
    return &kMessagingTable;
  if (wanted == PPP_INPUT_EVENT_INTERFACE_0_1)
    return &kInputEventTable;
  std::lock_guard<std::mutex> hold(tables_lock_);
  auto found = extra_tables_.find(wanted);
  return found == extra_tables_.end() ? nullptr : found->second;
}

void Module::AddPluginInterface(const std::string &name, const void *table) {
  std::lock_guard<std::mutex> hold(tables_lock_);
  extra_tables_[name] = table;
}

Instance *Module::InstanceForPPInstance(PP_Instance instance) const {
  auto found = instances_.find(instance);
  return found == instances_.end() ? nullptr : found->second;
}

} // namespace pp
