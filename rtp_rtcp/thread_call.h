// Runs a piece of work on an object's owner thread: directly when the caller is that thread,
// otherwise as a synchronous message that returns once the owner ran it. For the RTP objects,
// whose state lives on one thread.
#ifndef RTP_RTCP_THREAD_CALL_H_
#define RTP_RTCP_THREAD_CALL_H_

#include <cstdint>
#include <functional>

#include "base/message.h"
#include "base/message_handler.h"
#include "base/thread.h"

namespace webrtc {

// The payload of a marshalled call; it lives on the caller's stack.
struct ThreadCallData : talk_base::MessageData {
  explicit ThreadCallData(std::function<void()> work) : work(std::move(work)) {}
  std::function<void()> work;
};

// `handler`'s OnMessage must run ThreadCallData::work for `message_id`. A template, so that the
// direct call on the owner thread builds no std::function (one allocation per packet otherwise).
template <typename Work>
void RunOnThread(talk_base::Thread *owner, talk_base::MessageHandler *handler, uint32_t message_id,
                 Work &&work) {
  if (owner == nullptr || talk_base::Thread::Current() == owner) {
    work();
    return;
  }
  ThreadCallData data(std::ref(work));
  owner->Send(handler, message_id, &data);
}

} // namespace webrtc

#endif // RTP_RTCP_THREAD_CALL_H_
