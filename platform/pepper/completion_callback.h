// Completion callbacks and the factory that binds them to one object. A factory's callbacks run
// the object's method once, on whichever loop they were posted to; after the factory is gone
// (or CancelAll ran) they run nothing. The factory may be used from any thread and waits, when
// it is destroyed, for a callback that is running on another thread.
#ifndef PLATFORM_PEPPER_COMPLETION_CALLBACK_H_
#define PLATFORM_PEPPER_COMPLETION_CALLBACK_H_

#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "platform/pepper/c_types.h"

namespace pp {

class CompletionCallback {
public:
  CompletionCallback() : callback_{nullptr, nullptr, PP_COMPLETIONCALLBACK_FLAG_NONE} {}
  CompletionCallback(PP_CompletionCallback_Func func, void *user_data)
      : callback_{func, user_data, PP_COMPLETIONCALLBACK_FLAG_NONE} {}

  bool is_null() const { return callback_.func == nullptr; }
  const PP_CompletionCallback &pp_completion_callback() const { return callback_; }
  // Runs the callback now, on the calling thread.
  void Run(int32_t result) const {
    if (callback_.func)
      callback_.func(callback_.user_data, result);
  }

private:
  PP_CompletionCallback callback_;
};

template <class T> class CompletionCallbackFactory {
public:
  explicit CompletionCallbackFactory(T *object) : target_(std::make_shared<Target>(object)) {}
  ~CompletionCallbackFactory() { CancelAll(); }
  CompletionCallbackFactory(const CompletionCallbackFactory &) = delete;
  CompletionCallbackFactory &operator=(const CompletionCallbackFactory &) = delete;

  // Callbacks made so far run nothing; waits for those running on other threads (no lock is
  // held while a method runs, so a method may take any lock of its own).
  void CancelAll() {
    std::unique_lock<std::mutex> hold(target_->lock);
    target_->object = nullptr;
    const std::thread::id self = std::this_thread::get_id();
    target_->idle.wait(hold,
                       [&] { return target_->running.size() == target_->running.count(self); });
  }

  // Each callback must be run exactly once (the host runs pending ones with an abort result).
  CompletionCallback NewCallback(void (T::*method)(int32_t)) {
    return CompletionCallback(&Call, new Pending{target_, method});
  }

private:
  struct Target {
    explicit Target(T *target) : object(target) {}
    std::mutex lock;
    std::condition_variable idle;
    T *object;
    std::multiset<std::thread::id> running;
  };
  struct Pending {
    std::shared_ptr<Target> target;
    void (T::*method)(int32_t);
  };

  static void Call(void *user_data, int32_t result) {
    std::unique_ptr<Pending> pending(static_cast<Pending *>(user_data));
    Target &target = *pending->target;
    const std::thread::id self = std::this_thread::get_id();
    T *object;
    {
      std::lock_guard<std::mutex> hold(target.lock);
      object = target.object;
      if (!object)
        return;
      target.running.insert(self);
    }
    (object->*pending->method)(result);
    std::lock_guard<std::mutex> hold(target.lock);
    target.running.erase(target.running.find(self));
    target.idle.notify_all();
  }

  std::shared_ptr<Target> target_;
};

} // namespace pp

#endif // PLATFORM_PEPPER_COMPLETION_CALLBACK_H_
