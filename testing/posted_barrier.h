// Runs work on a thread behind everything already posted to it, and waits for it: unlike
// Thread::Send, which may overtake posted messages. At once on the thread itself; nothing runs
// when the thread drops its messages. Test code only.
#ifndef TESTING_POSTED_BARRIER_H_
#define TESTING_POSTED_BARRIER_H_

#include <functional>

#include "base/event.h"
#include "base/message_handler.h"
#include "base/thread.h"
#include "base/thread_call.h"

namespace talk_base {

inline void RunBehindPosts(Thread *thread, const std::function<void()> &work = [] {}) {
  struct Runner : MessageHandler {
    void OnMessage(Message *message) override { RunCall(message); }
  } runner;
  PostAndWait(thread, &runner, 0, Event::kForever, work);
}

} // namespace talk_base

#endif // TESTING_POSTED_BARRIER_H_
