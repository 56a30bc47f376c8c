// One piece of blocking work run on a worker thread of its own ("st.worker"), reported back by
// SignalWorkDone on the thread that created the object (its main thread). The owner drives it
// from the main thread; it may release it, or destroy it with or without waiting, at any moment,
// and the object deletes itself once the last user let go.
#ifndef BASE_SIGNAL_THREAD_H_
#define BASE_SIGNAL_THREAD_H_

#include <mutex>

#include "base/message_handler.h"
#include "base/sigslot.h"
#include "base/thread.h"

namespace talk_base {

class SignalThread : public sigslot::has_slots, public MessageHandler {
public:
  // On a thread that has a current Thread: it becomes the main thread.
  SignalThread();
  SignalThread(const SignalThread &) = delete;
  SignalThread &operator=(const SignalThread &) = delete;

  // From the start or after a completed run: OnWorkStart here, then DoWork on the worker.
  void Start();
  // Gives up the owner's reference: the object is deleted at once after a completed run, or
  // once the running work has been reported.
  void Release();
  // Gives up the owner's reference; the running work is told to quit and is not reported. With
  // `wait` this returns only after the worker has ended.
  void Destroy(bool wait);

  sigslot::signal1<SignalThread *> SignalWorkDone;

  void OnMessage(Message *message) override;

protected:
  // Only the object itself deletes itself.
  ~SignalThread() override;

  // On the main thread, before the work starts.
  virtual void OnWorkStart() {}
  // On the worker. Long work should look at IsWorkerQuitting now and then.
  virtual void DoWork() = 0;
  // On the main thread when Destroy stops running work: the hook to interrupt DoWork.
  virtual void OnWorkStop() {}
  // On the main thread when the work has ended, before SignalWorkDone.
  virtual void OnWorkDone() {}

  bool IsWorkerQuitting() { return worker_.IsQuitting(); }

private:
  enum class State { kInit, kRunning, kReleasing, kComplete, kStopping };

  // Runs the signal thread's work in place of a message loop.
  class Worker : public Thread {
  public:
    explicit Worker(SignalThread *parent) : parent_(parent) {}
    ~Worker() override { Stop(); }
    void Run() override { parent_->RunWork(); }

  private:
    SignalThread *parent_;
  };

  // Every operation runs holding the lock and one reference; the object is deleted when the
  // last reference goes, after the lock was released.
  class Scope {
  public:
    explicit Scope(SignalThread *owner);
    ~Scope();
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;

  private:
    SignalThread *owner_;
  };

  // On the worker: the work, then its report to the main thread if that is still there.
  void RunWork();
  // The run's end when no report will be handled: a released or destroyed object is deleted
  // (by another thread when this is the worker). Called holding `lock`, which it may release.
  void EndUnreported(std::unique_lock<std::recursive_mutex> &lock, bool on_worker);
  void OnMainThreadDestroyed();

  // Declared before the worker: the worker's last step takes it.
  std::recursive_mutex lock_;
  Thread *main_;
  State state_ = State::kInit;
  // The owner's reference plus one per operation in progress; guarded by the lock.
  int references_ = 1;
  // Destroy is waiting for the worker to end.
  bool joining_ = false;
  // The worker's report is in the main thread's queue.
  bool report_posted_ = false;
  Worker worker_;
};

} // namespace talk_base

#endif // BASE_SIGNAL_THREAD_H_
