// Completion callbacks and the factory that binds them to one object. A factory's callbacks run
// the object's method once, on whichever loop they were posted to; after the factory is gone
// (or CancelAll ran) they run nothing. The thread-safe factory may be used from any thread and
// waits, when it is destroyed, for a callback that is running.
#ifndef PLATFORM_PEPPER_COMPLETION_CALLBACK_H_
#define PLATFORM_PEPPER_COMPLETION_CALLBACK_H_

#include <memory>
#include <mutex>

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

  void CancelAll() {
    std::lock_guard<std::recursive_mutex> hold(target_->lock);
    target_->object = nullptr;
  }

  // Each callback must be run exactly once (the host runs pending ones with an abort result).
  CompletionCallback NewCallback(void (T::*method)(int32_t)) {
    return CompletionCallback(&Call, new Pending{target_, method});
  }

private:
  struct Target {
    explicit Target(T *target) : object(target) {}
    std::recursive_mutex lock;
    T *object;
  };
  struct Pending {
    std::shared_ptr<Target> target;
    void (T::*method)(int32_t);
  };

  static void Call(void *user_data, int32_t result) {
    std::unique_ptr<Pending> pending(static_cast<Pending *>(user_data));
    std::lock_guard<std::recursive_mutex> hold(pending->target->lock);
    if (T *object = pending->target->object)
      (object->*pending->method)(result);
  }

  std::shared_ptr<Target> target_;
};

} // namespace pp

#endif // PLATFORM_PEPPER_COMPLETION_CALLBACK_H_
