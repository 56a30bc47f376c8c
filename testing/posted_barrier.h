// Runs work on a thread behind everything already posted to it, and waits for it: unlike
// Thread::Send, which may overtake posted messages. Test code only.
#ifndef TESTING_POSTED_BARRIER_H_
#define TESTING_POSTED_BARRIER_H_

#include <condition_variable>
#include <functional>
#include <mutex>

#include "base/message_handler.h"
#include "base/thread.h"

namespace talk_base {

inline void RunBehindPosts(Thread *thread, const std::function<void()> &work = [] {}) {
  struct Barrier : MessageHandler {
    void OnMessage(Message *) override {
      work();
      std::lock_guard<std::mutex> hold(mutex);
      done = true;
      ran.notify_all();
    }
    std::function<void()> work;
    std::mutex mutex;
    std::condition_variable ran;
    bool done = false;
  } barrier;
  barrier.work = work;
  thread->Post(&barrier);
  std::unique_lock<std::mutex> hold(barrier.mutex);
  barrier.ran.wait(hold, [&] { return barrier.done; });
}

} // namespace talk_base

#endif // TESTING_POSTED_BARRIER_H_
