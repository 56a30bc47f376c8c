#include "base/signal_thread.h"

#include <system_error>
#include <thread>

namespace talk_base {
namespace {

constexpr uint32_t kWorkerDoneId = 0;

} // namespace

SignalThread::Scope::Scope(SignalThread *owner) : owner_(owner) {
  owner_->lock_.lock();
  ++owner_->references_;
}

SignalThread::Scope::~Scope() {
  const bool last = --owner_->references_ == 0;
  owner_->lock_.unlock();
  if (last)
    delete owner_;
}

SignalThread::SignalThread() : main_(Thread::Current()), worker_(this) {
  if (main_)
    main_->SignalQueueDestroyed.connect(this, &SignalThread::OnMainThreadDestroyed);
  worker_.SetName("st.worker", this);
}

SignalThread::~SignalThread() = default;

void SignalThread::Start() {
  Scope scope(this);
  if (state_ != State::kInit && state_ != State::kComplete)
    return;
  state_ = State::kRunning;
  OnWorkStart();
  worker_.Restart();
  worker_.Start();
}

void SignalThread::Release() {
  Scope scope(this);
  if (state_ == State::kComplete)
    --references_;
  else if (state_ == State::kRunning)
    state_ = State::kReleasing;
}

void SignalThread::Destroy(bool wait) {
  Scope scope(this);
  if (state_ == State::kInit || state_ == State::kComplete) {
    --references_;
    return;
  }
  if (state_ != State::kRunning && state_ != State::kReleasing)
    return;
  state_ = State::kStopping;
  worker_.Quit();
  OnWorkStop();
  if (wait) {
    // The worker takes the lock for its report.
    joining_ = true;
    lock_.unlock();
    worker_.Stop();
    lock_.lock();
    joining_ = false;
    --references_;
  }
}

void SignalThread::OnMessage(Message *message) {
  if (message->message_id != kWorkerDoneId)
    return;
  Scope scope(this);
  report_posted_ = false;
  OnWorkDone();
  bool drop_reference = false;
  if (state_ == State::kRunning)
    state_ = State::kComplete;
  else
    drop_reference = true;
  if (state_ != State::kStopping) {
    // Joined, so that Start may run it again.
    worker_.Stop();
    SignalWorkDone(this);
  }
  if (drop_reference)
    --references_;
}

void SignalThread::RunWork() {
  DoWork();
  std::unique_lock<std::recursive_mutex> lock(lock_);
  if (main_) {
    main_->Post(this, kWorkerDoneId);
    report_posted_ = true;
    return;
  }
  EndUnreported(lock, true);
}

void SignalThread::EndUnreported(std::unique_lock<std::recursive_mutex> &lock, bool on_worker) {
  if (state_ == State::kRunning) {
    state_ = State::kComplete;
    return;
  }
  // A waiting Destroy drops the owner's reference itself.
  if (joining_ || --references_ > 0)
    return;
  lock.unlock();
  if (!on_worker) {
    delete this;
    return;
  }
  // Deleting joins the worker, which is this thread: another thread does it.
  try {
    std::thread([this] { delete this; }).detach();
  } catch (const std::system_error &) {
    // No thread to be had: the object stays, as it would have without this step.
  }
}

void SignalThread::OnMainThreadDestroyed() {
  std::unique_lock<std::recursive_mutex> lock(lock_);
  // The queue's signal goes next; once the object may be deleted on another thread, neither may
  // touch the other.
  main_->SignalQueueDestroyed.disconnect(this);
  main_ = nullptr;
  // A report still in the queue goes with it.
  if (report_posted_) {
    report_posted_ = false;
    EndUnreported(lock, false);
  }
}

} // namespace talk_base
