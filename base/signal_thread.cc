#include "base/signal_thread.h"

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
    lock_.unlock();
    worker_.Stop();
    lock_.lock();
    --references_;
  }
}

void SignalThread::OnMessage(Message *message) {
  if (message->message_id != kWorkerDoneId)
    return;
  Scope scope(this);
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
  Scope scope(this);
  if (main_)
    main_->Post(this, kWorkerDoneId);
}

void SignalThread::OnMainThreadDestroyed() {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  main_ = nullptr;
}

} // namespace talk_base
