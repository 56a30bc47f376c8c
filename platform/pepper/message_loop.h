// A host message loop: the main thread's, or one made for an instance that another thread
// attaches to and runs. Work may be posted from any thread.
#ifndef PLATFORM_PEPPER_MESSAGE_LOOP_H_
#define PLATFORM_PEPPER_MESSAGE_LOOP_H_

#include "platform/pepper/completion_callback.h"
#include "platform/pepper/resource.h"

namespace pp {

class Instance;

class MessageLoop : public Resource {
public:
  MessageLoop() = default;
  // A new loop for the instance, not attached to any thread yet.
  explicit MessageLoop(Instance *instance);
  static MessageLoop GetForMainThread();
  static MessageLoop GetCurrent();

  int32_t AttachToCurrentThread();
  int32_t Run();
  int32_t PostWork(const CompletionCallback &callback, int64_t delay_ms = 0);
  int32_t PostQuit(bool should_destroy);

private:
  struct Adopt {};
  MessageLoop(Adopt, PP_Resource loop) : Resource(PassRef(), loop) {}
};

} // namespace pp

#endif // PLATFORM_PEPPER_MESSAGE_LOOP_H_
