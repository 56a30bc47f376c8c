// The runtime's bare recursive lock and its scope guard, for code outside the media layers.
// Any thread.
#ifndef BASE_CRITICAL_SECTION_H_
#define BASE_CRITICAL_SECTION_H_

#include <mutex>

namespace talk_base {

class CriticalSection {
public:
  void Enter() { mutex_.lock(); }
  // True when the lock was taken (also when this thread already holds it).
  bool TryEnter() { return mutex_.try_lock(); }
  void Leave() { mutex_.unlock(); }

private:
  std::recursive_mutex mutex_;
};

// Enters on construction, leaves on destruction.
class CritScope {
public:
  explicit CritScope(CriticalSection *lock) : lock_(lock) { lock_->Enter(); }
  ~CritScope() { lock_->Leave(); }
  CritScope(const CritScope &) = delete;
  CritScope &operator=(const CritScope &) = delete;

private:
  CriticalSection *const lock_;
};

} // namespace talk_base

#endif // BASE_CRITICAL_SECTION_H_
