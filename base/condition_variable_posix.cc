#include "base/condition_variable_posix.h"

#include <chrono>

#include "base/critical_section_posix.h"
#include "base/event_wrapper.h"

namespace webrtc {

ConditionVariableWrapper *ConditionVariableWrapper::CreateConditionVariable() {
  return new ConditionVariablePosix();
}

namespace {

// Every webrtc::CriticalSectionWrapper is made by CreateCriticalSection.
std::recursive_mutex &NativeMutex(CriticalSectionWrapper &lock) {
  return static_cast<CriticalSectionPosix &>(lock).native();
}

} // namespace

bool ConditionVariablePosix::SleepCS(CriticalSectionWrapper &lock, unsigned long max_time_ms) {
  if (max_time_ms >= kEventInfinite) {
    SleepCS(lock);
    return true;
  }
  return condition_.wait_for(NativeMutex(lock), std::chrono::milliseconds(max_time_ms)) ==
         std::cv_status::no_timeout;
}

void ConditionVariablePosix::SleepCS(CriticalSectionWrapper &lock) {
  condition_.wait(NativeMutex(lock));
}

void ConditionVariablePosix::Wake() { condition_.notify_one(); }

void ConditionVariablePosix::WakeAll() { condition_.notify_all(); }

} // namespace webrtc
