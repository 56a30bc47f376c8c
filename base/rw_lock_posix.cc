/*
 * Builds a pthread rwlock in two steps, so that failure can be reported: CreateRWLock constructs
 * the object, then hands it out only if Init succeeds.
 */
#include "base/rw_lock_posix.h"

namespace webrtc {

RWLockWrapper *RWLockWrapper::CreateRWLock() {
  auto *lock = new RWLockPosix();
  if (lock->Init() != 0) {
    delete lock;
    return nullptr;
  }
  return lock;
}

RWLockPosix::~RWLockPosix() {
  // After a failed Init there is no rwlock to destroy.
  if (initialized_) {
    pthread_rwlock_destroy(&lock_);
  }
}

int RWLockPosix::Init() {
  // Initialising an rwlock that already exists is undefined in POSIX, so a repeated call changes
  // nothing.
  if (initialized_) {
    return 0;
  }
  pthread_rwlockattr_t attributes;
  int result = pthread_rwlockattr_init(&attributes);
  if (result != 0) {
    return result;
  }
  // glibc's default lets readers overtake a waiting writer, which can starve it.
  result = pthread_rwlockattr_setkind_np(&attributes, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
  if (result == 0) {
    result = pthread_rwlock_init(&lock_, &attributes);
  }
  // Needed on success and failure alike; the finished lock no longer depends on the attributes.
  pthread_rwlockattr_destroy(&attributes);
  initialized_ = result == 0;
  return result;
}

void RWLockPosix::AcquireLockExclusive() { pthread_rwlock_wrlock(&lock_); }

void RWLockPosix::ReleaseLockExclusive() { pthread_rwlock_unlock(&lock_); }

void RWLockPosix::AcquireLockShared() { pthread_rwlock_rdlock(&lock_); }

void RWLockPosix::ReleaseLockShared() { pthread_rwlock_unlock(&lock_); }

} // namespace webrtc
