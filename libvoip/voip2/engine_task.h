// The payloads of the engine's messages: an operation or a host callback with copies of its
// arguments (texts as strings, byte blocks as vectors, records by value), and the barrier that
// lets a sender wait until everything posted before it has run. Created on the calling thread,
// run and deleted on the receiving one.
#ifndef LIBVOIP_VOIP2_ENGINE_TASK_H_
#define LIBVOIP_VOIP2_ENGINE_TASK_H_

#include <functional>
#include <memory>
#include <utility>

#include "base/event.h"
#include "base/message.h"

namespace voip2 {

class EngineTask : public talk_base::MessageData {
public:
  // A posted task sets `delete_after_dispatch` (the dispatcher deletes it after it ran); a sent
  // one lives on the sender's stack with the flag clear.
  EngineTask(bool delete_after_dispatch, std::function<void()> work)
      : delete_after_dispatch(delete_after_dispatch), work_(std::move(work)) {}

  void Run() { work_(); }

  const bool delete_after_dispatch;

private:
  std::function<void()> work_;
};

// Sets its event when it is destroyed: after it ran, and also when a queue discards it, so a
// waiter never waits for a thread that will not get to it.
class BarrierData : public talk_base::MessageData {
public:
  explicit BarrierData(std::shared_ptr<talk_base::Event> event) : event_(std::move(event)) {}
  BarrierData(const BarrierData &) = delete;
  BarrierData &operator=(const BarrierData &) = delete;
  ~BarrierData() override { event_->Set(); }

private:
  std::shared_ptr<talk_base::Event> event_;
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_ENGINE_TASK_H_
