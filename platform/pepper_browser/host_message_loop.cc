/*
 * Runs timed callbacks on one attached thread, taking them from a map sorted by due time. A thread
 * attaches before it calls Run; PostWork and PostQuit change the queue and flags under lock_ and
 * signal wake_, on which Run sleeps. The attached thread's own reference sits in a thread-local
 * pointer.
 */
#include "platform/pepper_browser/host_message_loop.h"

#include <vector>

namespace pepper_browser {
namespace {

thread_local std::shared_ptr<HostMessageLoop> thread_loop;

} // namespace

HostMessageLoop::~HostMessageLoop() {
  for (auto &entry : work_)
    entry.second.callback.func(entry.second.callback.user_data, PP_ERROR_ABORTED);
}

std::shared_ptr<HostMessageLoop> HostMessageLoop::Current() { return thread_loop; }

int32_t HostMessageLoop::AttachToCurrentThread(const std::shared_ptr<HostMessageLoop> &loop) {
  if (thread_loop)
    return PP_ERROR_INPROGRESS;
  {
    std::lock_guard<std::mutex> hold(loop->lock_);
    if (loop->attached_)
      return PP_ERROR_INPROGRESS;
    loop->attached_ = true;
  }
  thread_loop = loop;
  return PP_OK;
}

void HostMessageLoop::DetachFromCurrentThread() {
  std::shared_ptr<HostMessageLoop> loop = std::move(thread_loop);
  if (loop) {
    std::lock_guard<std::mutex> hold(loop->lock_);
    loop->attached_ = false;
  }
}

void HostMessageLoop::PostWork(const PP_CompletionCallback &callback, int64_t delay_ms,
                               int32_t result) {
  if (!callback.func)
    return;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Equal due times keep their posting order, as a multimap inserts after its equals. A delay of
    // 50 posted before a delay of 0 runs second; -5 counts as 0.
    work_.emplace(Clock::now() + std::chrono::milliseconds(delay_ms < 0 ? 0 : delay_ms),
                  Work{callback, result});
  }
  wake_.notify_one();
}

int32_t HostMessageLoop::Run() {
  if (thread_loop.get() != this)
    return PP_ERROR_WRONG_THREAD;
  std::unique_lock<std::mutex> hold(lock_);
  // A quit posted before Run began still ends this run.
  while (!quit_) {
    if (work_.empty()) {
      wake_.wait(hold);
      continue;
    }
    auto first = work_.begin();
    if (first->first > Clock::now()) {
      wake_.wait_until(hold, first->first);
      continue;
    }
    Work work = first->second;
    work_.erase(first);
    // Released during the callback, which may itself post work or a quit to this loop.
    hold.unlock();
    work.callback.func(work.callback.user_data, work.result);
    hold.lock();
  }
  const bool destroy = destroy_on_quit_;
  quit_ = false;
  // Must come before the reference is dropped, since that can destroy the mutex.
  hold.unlock();
  if (destroy) {
    // The last reference may be this thread's: queued work is then aborted here.
    std::shared_ptr<HostMessageLoop> keep = std::move(thread_loop);
  }
  return PP_OK;
}

void HostMessageLoop::PostQuit(bool should_destroy) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    quit_ = true;
    destroy_on_quit_ = should_destroy;
  }
  wake_.notify_one();
}

} // namespace pepper_browser
