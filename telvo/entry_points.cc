// The plugin library's three exports; the host calls them on its main thread.
#include "platform/pepper/module.h"

// Ties the host's calls to one pp::Module: initialization creates and registers it, interface
// queries are forwarded to it, and shutdown deletes it and clears the registration.
#define TELVO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int32_t kInitFailed = -2;

} // namespace

TELVO_EXPORT int32_t PPP_InitializeModule(PP_Module module_id,
                                          PPB_GetInterface get_browser_interface) {
  pp::Module *module = pp::CreateModule();
  if (!module)
    return kInitFailed;
  if (!module->InternalInit(module_id, get_browser_interface)) {
    delete module;
    return kInitFailed;
  }
  // Registered only once InternalInit has succeeded; the failure path above deletes the module
  // instead.
  pp::Module::Set(module);
  return 0;
}

TELVO_EXPORT const void *PPP_GetInterface(const char *interface_name) {
  pp::Module *module = pp::Module::Get();
  return module ? module->GetPluginInterface(interface_name) : nullptr;
}

TELVO_EXPORT void PPP_ShutdownModule() {
  delete pp::Module::Get();
  pp::Module::Set(nullptr);
}
