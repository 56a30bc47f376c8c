#include "tools/pepper_host/plugin_library.h"

#include <dlfcn.h>

namespace pepper_host {

bool PluginLibrary::Open(const std::string &path) {
  // The library stays loaded until the process ends: threads it started may still unwind.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char *reason = dlerror();
    error_ = reason ? reason : "dlopen failed";
    return false;
  }
  initialize_ = reinterpret_cast<PP_InitializeModule_Func>(dlsym(handle_, "PPP_InitializeModule"));
  get_interface_ = reinterpret_cast<PP_GetInterface_Func>(dlsym(handle_, "PPP_GetInterface"));
  shutdown_ = reinterpret_cast<PP_ShutdownModule_Func>(dlsym(handle_, "PPP_ShutdownModule"));
  if (!initialize_ || !get_interface_ || !shutdown_) {
    error_ = "the library lacks an entry point";
    return false;
  }
  return true;
}

int32_t PluginLibrary::Initialize(PP_Module module, PPB_GetInterface get_browser_interface) const {
  return initialize_(module, get_browser_interface);
}

const void *PluginLibrary::GetInterface(const char *name) const { return get_interface_(name); }

void PluginLibrary::Shutdown() const { shutdown_(); }

} // namespace pepper_host
