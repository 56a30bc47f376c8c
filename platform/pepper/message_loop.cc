#include "platform/pepper/message_loop.h"

#include "platform/pepper/c_interfaces.h"
#include "platform/pepper/instance.h"
#include "platform/pepper/module.h"

namespace pp {
namespace {

const PPB_MessageLoop_1_0 *LoopInterface() {
  return BrowserInterface<PPB_MessageLoop_1_0>({PPB_MESSAGELOOP_INTERFACE_1_0});
}

} // namespace

MessageLoop::MessageLoop(Instance *instance)
    : Resource(PassRef(),
               LoopInterface() && instance ? LoopInterface()->Create(instance->pp_instance()) : 0) {
}

// The host hands out a reference for the caller with every loop it returns.
MessageLoop MessageLoop::GetForMainThread() {
  return MessageLoop(Adopt(), LoopInterface() ? LoopInterface()->GetForMainThread() : 0);
}

MessageLoop MessageLoop::GetCurrent() {
  return MessageLoop(Adopt(), LoopInterface() ? LoopInterface()->GetCurrent() : 0);
}

int32_t MessageLoop::AttachToCurrentThread() {
  const PPB_MessageLoop_1_0 *loops = LoopInterface();
  return loops ? loops->AttachToCurrentThread(pp_resource()) : PP_ERROR_NOINTERFACE;
}

int32_t MessageLoop::Run() {
  const PPB_MessageLoop_1_0 *loops = LoopInterface();
  return loops ? loops->Run(pp_resource()) : PP_ERROR_NOINTERFACE;
}

int32_t MessageLoop::PostWork(const CompletionCallback &callback, int64_t delay_ms) {
  const PPB_MessageLoop_1_0 *loops = LoopInterface();
  return loops ? loops->PostWork(pp_resource(), callback.pp_completion_callback(), delay_ms)
               : PP_ERROR_NOINTERFACE;
}

int32_t MessageLoop::PostQuit(bool should_destroy) {
  const PPB_MessageLoop_1_0 *loops = LoopInterface();
  return loops ? loops->PostQuit(pp_resource(), should_destroy ? PP_TRUE : PP_FALSE)
               : PP_ERROR_NOINTERFACE;
}

} // namespace pp
