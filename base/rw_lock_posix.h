// The Linux lock behind webrtc::RWLockWrapper: a writer-preferring pthread rwlock.
#ifndef BASE_RW_LOCK_POSIX_H_
#define BASE_RW_LOCK_POSIX_H_

#include <pthread.h>

#include "base/rw_lock_wrapper.h"

namespace webrtc {

// Unusable until Init has returned 0, which CreateRWLock sees to; code that builds one directly
// must call Init before any Acquire.
class RWLockPosix : public RWLockWrapper {
public:
  RWLockPosix() = default;
  ~RWLockPosix() override;
  // A pthread rwlock works only at its own address, so a copy would not be a lock.
  RWLockPosix(const RWLockPosix &) = delete;
  RWLockPosix &operator=(const RWLockPosix &) = delete;

  void AcquireLockExclusive() override;
  void ReleaseLockExclusive() override;
  void AcquireLockShared() override;
  void ReleaseLockShared() override;
  int Init() override;

private:
  pthread_rwlock_t lock_;
  bool initialized_ = false;
};

} // namespace webrtc

#endif // BASE_RW_LOCK_POSIX_H_
