// Page messages into the bridge and the command table of a module that has no engine and no
// instance: any text must end in a reply, a logged error or nothing, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "telvo/module.h"

namespace {

// No instance is ever made.
MyInstance *NoInstance(PP_Instance) { return nullptr; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static MyModule *module = new MyModule(&NoInstance);
  // From no instance: a call's reply is dropped (and logged), never kept.
  module->bridge()->HandleText(std::string(reinterpret_cast<const char *>(data), size), nullptr);
  return 0;
}
