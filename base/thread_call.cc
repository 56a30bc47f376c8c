#include "base/thread_call.h"

namespace talk_base {

bool RunCall(Message *message) {
  auto *call = dynamic_cast<CallData *>(message->pdata);
  if (!call)
    return false;
  // A posted payload belongs to the handler once dispatched, and it may be the last owner.
  std::unique_ptr<CallData> owned(call->posted() ? call : nullptr);
  message->pdata = nullptr;
  call->Run();
  return true;
}

} // namespace talk_base
