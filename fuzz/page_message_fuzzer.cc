// Page messages into the bridge and the command table of a module that has no engine and no
// instance: any text must end in a reply, a logged error or nothing, never a crash. Each input is
// a page of its own: a fresh module takes its lines in turn, one message each.
#include <cstddef>
#include <cstdint>
#include <string>

#include "telvo/module.h"

namespace {

// No instance is ever made.
MyInstance *NoInstance(PP_Instance) { return nullptr; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  MyModule module(&NoInstance);
  const std::string text(reinterpret_cast<const char *>(data), size);
  size_t start = 0;
  for (;;) {
    const size_t end = text.find('\n', start);
    // From no instance: a call's reply is dropped (and logged), never kept.
    module.bridge()->HandleText(text.substr(start, end - start), nullptr);
    if (end == std::string::npos)
      return 0;
    start = end + 1;
  }
}
