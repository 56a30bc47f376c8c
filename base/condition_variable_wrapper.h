// The media layers' condition variable, slept on with a webrtc::CriticalSectionWrapper that the
// caller holds. Usable from any thread.
#ifndef BASE_CONDITION_VARIABLE_WRAPPER_H_
#define BASE_CONDITION_VARIABLE_WRAPPER_H_

#include <cstdint>

namespace webrtc {

class CriticalSectionWrapper;

class ConditionVariableWrapper {
public:
  // A new condition variable owned by the caller.
  static ConditionVariableWrapper *CreateConditionVariable();

  virtual ~ConditionVariableWrapper() = default;
  // Leaves the lock, sleeps until woken or max_time_ms passed, enters the lock again. False on
  // time-out; 0xFFFFFFFF or more waits without limit. Like any condition variable it may wake
  // without a Wake: callers re-check their condition.
  virtual bool SleepCS(CriticalSectionWrapper &lock, unsigned long max_time_ms) = 0;
  virtual void SleepCS(CriticalSectionWrapper &lock) = 0;
  virtual void Wake() = 0;
  virtual void WakeAll() = 0;
};

} // namespace webrtc

#endif // BASE_CONDITION_VARIABLE_WRAPPER_H_
