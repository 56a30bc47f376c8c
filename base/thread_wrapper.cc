/*
 * Makes worker threads for the names the thread table knows, and gives the answers of the base
 * class for the operations a subclass need not override.
 */
#include "base/thread_wrapper.h"

#include <optional>
#include <string>

#include "base/platform_thread.h"
#include "base/thread_names.h"

namespace webrtc {

bool ThreadWrapper::SetAffinity(const int *, unsigned int) { return false; }

bool ThreadWrapper::Terminate() { return false; }

ThreadWrapper *CreateNamedThreadWrapper(ThreadRunFunction run, void *object, const char *name) {
  if (name == nullptr) {
    return nullptr;
  }
  const std::optional<int> priority = talk_base::MediaThreadPriorityForName(name);
  // Tests the optional, not its value, so a priority of 0 still counts as found.
  if (!priority) {
    return nullptr;
  }
  return ThreadWrapper::CreateThread(run, object, *priority,
                                     talk_base::StoredThreadName(name).c_str());
}

void SetThreadNameForDebugger(const char *name) {
  if (name != nullptr) {
    talk_base::SetCurrentThreadName(name);
  }
}

} // namespace webrtc
