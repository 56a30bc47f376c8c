// The plugin's one module: keeps the host's get-interface function and core interface, the
// plugin's own interface tables and the live instances. Main thread, except the read-only
// accessors, which any thread may use while the module exists.
#ifndef PLATFORM_PEPPER_MODULE_H_
#define PLATFORM_PEPPER_MODULE_H_

#include <initializer_list>
#include <map>
#include <mutex>
#include <string>

#include "platform/pepper/c_interfaces.h"

namespace pp {

class Instance;

class Module {
public:
  Module();
  virtual ~Module();

  // The process-wide module: set by the entry point once initialisation succeeded.
  static Module *Get();
  static void Set(Module *module);

  virtual bool Init() { return true; }
  virtual Instance *CreateInstance(PP_Instance instance) = 0;

  // Keeps the host's function and its core interface, then runs Init; false when the host has
  // no "PPB_Core;1.0" or Init fails.
  bool InternalInit(PP_Module module, PPB_GetInterface get_browser_interface);

  PP_Module pp_module() const { return pp_module_; }
  PPB_GetInterface get_browser_interface() const { return get_browser_interface_; }
  const PPB_Core_1_0 *core() const { return core_; }
  const void *GetBrowserInterface(const char *name) const;

  // The plugin's tables for the host: the built-in ones, then those registered by name.
  const void *GetPluginInterface(const char *name) const;
  void AddPluginInterface(const std::string &name, const void *table);

  Instance *InstanceForPPInstance(PP_Instance instance) const;

private:
  friend class InstanceDispatch;

  PP_Module pp_module_ = 0;
  PPB_GetInterface get_browser_interface_ = nullptr;
  const PPB_Core_1_0 *core_ = nullptr;
  mutable std::mutex tables_lock_;
  std::map<std::string, const void *> extra_tables_;
  std::map<PP_Instance, Instance *> instances_;
};

// Made by the plugin: the module the entry point initialises.
Module *CreateModule();

// The host's table for the first of `names` it offers, read as `Table` (a later version of a
// table begins with the earlier one's members); null without a module or a table.
template <class Table> const Table *BrowserInterface(std::initializer_list<const char *> names) {
  Module *module = Module::Get();
  if (!module)
    return nullptr;
  for (const char *name : names) {
    if (const void *table = module->GetBrowserInterface(name))
      return static_cast<const Table *>(table);
  }
  return nullptr;
}

} // namespace pp

#endif // PLATFORM_PEPPER_MODULE_H_
