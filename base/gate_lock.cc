#include "base/gate_lock.h"

void GateLock::LockShared() {
  std::lock_guard<std::recursive_mutex> entry(entry_);
  std::lock_guard<std::mutex> count(count_lock_);
  if (shared_count_++ == 0) {
    no_shared_holder_.Reset();
  }
}

void GateLock::UnlockShared() {
  std::lock_guard<std::mutex> count(count_lock_);
  if (--shared_count_ == 0) {
    no_shared_holder_.Set();
  }
}

void GateLock::LockExclusive() {
  entry_.lock();
  no_shared_holder_.Wait(talk_base::Event::kForever);
}

void GateLock::UnlockExclusive() { entry_.unlock(); }
