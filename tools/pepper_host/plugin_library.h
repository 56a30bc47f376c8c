// A plugin shared library opened with dlopen and its three entry points. Main thread.
#ifndef TOOLS_PEPPER_HOST_PLUGIN_LIBRARY_H_
#define TOOLS_PEPPER_HOST_PLUGIN_LIBRARY_H_

#include <string>

#include "platform/pepper/c_types.h"

namespace pepper_host {

class PluginLibrary {
public:
  // False, with the reason in error(), when the file or an entry point is missing.
  bool Open(const std::string &path);
  const std::string &error() const { return error_; }

  int32_t Initialize(PP_Module module, PPB_GetInterface get_browser_interface) const;
  const void *GetInterface(const char *name) const;
  void Shutdown() const;

private:
  void *handle_ = nullptr;
  PP_InitializeModule_Func initialize_ = nullptr;
  PP_GetInterface_Func get_interface_ = nullptr;
  PP_ShutdownModule_Func shutdown_ = nullptr;
  std::string error_;
};

} // namespace pepper_host

#endif // TOOLS_PEPPER_HOST_PLUGIN_LIBRARY_H_
