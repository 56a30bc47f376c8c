// The owning-thread check of an object whose methods must run on one thread: bound to the thread
// it is given, or else to the first thread that checks. A failed check names the object, the
// method and both threads, and aborts. Debug builds only: with NDEBUG it holds nothing and checks
// nothing. Check may be called from any thread; Rebind only by the owner.
#ifndef BASE_THREAD_CHECKER_H_
#define BASE_THREAD_CHECKER_H_

#include <atomic>
#include <thread>

namespace talk_base {

class Thread;

class ThreadChecker {
public:
  // `object` names the owner in the failure message; it must outlive the checker.
  explicit ThreadChecker(const char *object, Thread *owner = nullptr);

#ifndef NDEBUG
  // `method` names the caller in the failure message (pass __func__).
  void Check(const char *method) const;
  // Binds again: to `owner`, or when null to the next thread that checks.
  void Rebind(Thread *owner = nullptr);
#else
  void Check(const char *) const {}
  void Rebind(Thread * = nullptr) {}
#endif

private:
#ifndef NDEBUG
  const char *const object_;
  std::atomic<Thread *> owner_;
  // The system thread bound on first use, when no Thread was given.
  mutable std::atomic<std::thread::id> owner_id_;
#endif
};

} // namespace talk_base

#endif // BASE_THREAD_CHECKER_H_
