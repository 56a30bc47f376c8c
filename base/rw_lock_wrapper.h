// The media layers' reader/writer lock: any number of shared holders or one exclusive holder;
// a waiting writer goes before new readers. Not recursive. Usable from any thread.
#ifndef BASE_RW_LOCK_WRAPPER_H_
#define BASE_RW_LOCK_WRAPPER_H_

namespace webrtc {

class RWLockWrapper {
public:
  // A new lock owned by the caller, or null when the system cannot make one.
  static RWLockWrapper *CreateRWLock();

  virtual ~RWLockWrapper() = default;
  virtual void AcquireLockExclusive() = 0;
  virtual void ReleaseLockExclusive() = 0;
  virtual void AcquireLockShared() = 0;
  virtual void ReleaseLockShared() = 0;
  // Prepares the lock; CreateRWLock has done it. 0 on success.
  virtual int Init() = 0;
};

// Holds the lock exclusively for its lifetime.
class WriteLockScoped {
public:
  explicit WriteLockScoped(RWLockWrapper &lock) : lock_(lock) { lock_.AcquireLockExclusive(); }
  ~WriteLockScoped() { lock_.ReleaseLockExclusive(); }
  WriteLockScoped(const WriteLockScoped &) = delete;
  WriteLockScoped &operator=(const WriteLockScoped &) = delete;

private:
  RWLockWrapper &lock_;
};

// Holds the lock shared for its lifetime.
class ReadLockScoped {
public:
  explicit ReadLockScoped(RWLockWrapper &lock) : lock_(lock) { lock_.AcquireLockShared(); }
  ~ReadLockScoped() { lock_.ReleaseLockShared(); }
  ReadLockScoped(const ReadLockScoped &) = delete;
  ReadLockScoped &operator=(const ReadLockScoped &) = delete;

private:
  RWLockWrapper &lock_;
};

} // namespace webrtc

#endif // BASE_RW_LOCK_WRAPPER_H_
