// The media layers' recursive lock, usable from any thread, and its scope guard.
#ifndef BASE_CRITICAL_SECTION_WRAPPER_H_
#define BASE_CRITICAL_SECTION_WRAPPER_H_

namespace webrtc {

class CriticalSectionWrapper {
public:
  // A new recursive lock owned by the caller.
  static CriticalSectionWrapper *CreateCriticalSection();

  virtual ~CriticalSectionWrapper() = default;
  virtual void Enter() = 0;
  // 0 when the lock was taken (also when this thread already holds it), 1 when another thread
  // holds it.
  virtual int TryEnter() = 0;
  virtual void Leave() = 0;
};

// Enters on construction and leaves on destruction.
class CriticalSectionScoped {
public:
  explicit CriticalSectionScoped(CriticalSectionWrapper *lock) : lock_(lock) { lock_->Enter(); }
  ~CriticalSectionScoped() {
    if (lock_ != nullptr) {
      lock_->Leave();
      lock_ = nullptr;
    }
  }
  CriticalSectionScoped(const CriticalSectionScoped &) = delete;
  CriticalSectionScoped &operator=(const CriticalSectionScoped &) = delete;

private:
  CriticalSectionWrapper *lock_;
};

} // namespace webrtc

#endif // BASE_CRITICAL_SECTION_WRAPPER_H_
