// A gate with any number of shared holders or one exclusive holder. An exclusive taker closes
// the gate to new shared holders at once and then waits for the ones inside to leave. The
// exclusive holder may take it again, exclusively or shared, on its own thread (as with the
// system critical sections it is built on). Any thread.
#ifndef BASE_GATE_LOCK_H_
#define BASE_GATE_LOCK_H_

#include <mutex>

#include "base/event.h"

class GateLock {
public:
  GateLock() = default;
  GateLock(const GateLock &) = delete;
  GateLock &operator=(const GateLock &) = delete;

  void LockShared();
  void UnlockShared();
  void LockExclusive();
  void UnlockExclusive();

  class SharedScope {
  public:
    explicit SharedScope(GateLock &gate) : gate_(gate) { gate_.LockShared(); }
    ~SharedScope() { gate_.UnlockShared(); }
    SharedScope(const SharedScope &) = delete;
    SharedScope &operator=(const SharedScope &) = delete;

  private:
    GateLock &gate_;
  };

private:
  // Held by the exclusive holder; shared takers pass through it.
  std::recursive_mutex entry_;
  std::mutex count_lock_;
  // Set while no shared holder is inside.
  talk_base::Event no_shared_holder_{true, true};
  int shared_count_ = 0;
};

#endif // BASE_GATE_LOCK_H_
