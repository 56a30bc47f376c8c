// Closures run on a thread's message loop, carried under the caller's handler and message id so
// that Clear and the handler's lifetime apply to them as to any message. The handler's OnMessage
// hands such a message to RunCall. Any thread may call these; when the caller is the target
// thread the work runs at once. Work that never runs (the thread quits or has ended, the handler
// goes away, the message is cleared) gives an empty result instead of a wait without end.
#ifndef BASE_THREAD_CALL_H_
#define BASE_THREAD_CALL_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "base/event.h"
#include "base/message.h"
#include "base/message_handler.h"
#include "base/thread.h"

namespace talk_base {

// The payload of a call. A posted one is deleted by RunCall; a sent one lives on the sender's
// stack.
class CallData : public MessageData {
public:
  explicit CallData(bool posted) : posted_(posted) {}
  virtual void Run() = 0;
  bool posted() const { return posted_; }

private:
  const bool posted_;
};

// Runs the work a message carries; false (and nothing done) for a message that carries none.
bool RunCall(Message *message);

// What a blocking call returns: for work without a value whether it ran, else its value if it
// ran.
template <class R> using CallResult = std::conditional_t<std::is_void_v<R>, bool, std::optional<R>>;

namespace thread_call_internal {

template <class Work> class PostedCall final : public CallData {
public:
  explicit PostedCall(Work work) : CallData(true), work_(std::move(work)) {}
  void Run() override { work_(); }

private:
  Work work_;
};

// Borrows the sender's work: a send runs it before the sender returns.
template <class Work> class SentCall final : public CallData {
public:
  explicit SentCall(Work &work) : CallData(false), work_(work) {}
  void Run() override {
    work_();
    ran_ = true;
  }
  bool ran() const { return ran_; }

private:
  Work &work_;
  bool ran_ = false;
};

// Shared by a waiting caller and the posted work, so that a caller that gave up leaves it valid.
// The event is set when the work ran or its message was discarded.
template <class R> struct WaitState {
  Event done{true, false};
  CallResult<R> result{};
};

template <class R, class Work> class AnsweredCall final : public CallData {
public:
  AnsweredCall(std::shared_ptr<WaitState<R>> state, Work work)
      : CallData(true), state_(std::move(state)), work_(std::move(work)) {}
  ~AnsweredCall() override { state_->done.Set(); }
  void Run() override {
    if constexpr (std::is_void_v<R>) {
      work_();
      state_->result = true;
    } else {
      state_->result = work_();
    }
  }

private:
  std::shared_ptr<WaitState<R>> state_;
  Work work_;
};

template <class Work> using ResultOf = std::invoke_result_t<Work &>;

template <class Work> CallResult<ResultOf<Work>> RunHere(Work &work) {
  if constexpr (std::is_void_v<ResultOf<Work>>) {
    work();
    return true;
  } else {
    return work();
  }
}

} // namespace thread_call_internal

// The payload that carries `work` in a post of the caller's own (a delayed one, say).
template <class Work> MessageData *NewPostedCall(Work work) {
  return new thread_call_internal::PostedCall<Work>(std::move(work));
}

// Runs `work` on `thread` some time later, after what was posted before; at once on `thread`.
template <class Work>
void PostCall(Thread *thread, MessageHandler *handler, uint32_t id, Work work) {
  if (Thread::Current() == thread) {
    work();
    return;
  }
  thread->Post(handler, id, NewPostedCall(std::move(work)));
}

// Runs `work` on `thread` and returns its result once it ran, ahead of what is posted there; at
// once on `thread`. While blocked the caller still runs the sends that `thread` makes back to
// it. A template, so that a call on the target thread builds nothing on the heap.
template <class Work>
CallResult<thread_call_internal::ResultOf<Work>> SendCall(Thread *thread, MessageHandler *handler,
                                                          uint32_t id, Work &&work) {
  using R = thread_call_internal::ResultOf<Work>;
  if (Thread::Current() == thread)
    return thread_call_internal::RunHere(work);
  if constexpr (std::is_void_v<R>) {
    thread_call_internal::SentCall<Work> call(work);
    thread->Send(handler, id, &call);
    return call.ran();
  } else {
    std::optional<R> result;
    auto store = [&] { result = work(); };
    thread_call_internal::SentCall<decltype(store)> call(store);
    thread->Send(handler, id, &call);
    return result;
  }
}

// Posts `work` to `thread` and waits at most `wait_ms` (Event::kForever: without limit) for it
// to run, after what was posted before; at once on `thread`. Empty when it did not run in time:
// it may still run later, so it must own what it touches.
template <class Work>
CallResult<thread_call_internal::ResultOf<Work>>
PostAndWait(Thread *thread, MessageHandler *handler, uint32_t id, int wait_ms, Work work) {
  using R = thread_call_internal::ResultOf<Work>;
  if (Thread::Current() == thread)
    return thread_call_internal::RunHere(work);
  auto state = std::make_shared<thread_call_internal::WaitState<R>>();
  thread->Post(handler, id,
               new thread_call_internal::AnsweredCall<R, Work>(state, std::move(work)));
  if (!state->done.Wait(wait_ms))
    return {};
  return state->result;
}

// True once `thread` got through what was posted to it before; false when it did not within
// `wait_ms` or drops its messages. At once on `thread`.
inline bool WaitForPosted(Thread *thread, MessageHandler *handler, uint32_t id,
                          int wait_ms = Event::kForever) {
  return PostAndWait(thread, handler, id, wait_ms, [] {});
}

} // namespace talk_base

#endif // BASE_THREAD_CALL_H_
