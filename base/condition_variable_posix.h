// The Linux condition variable behind webrtc::ConditionVariableWrapper; it works with the
// recursive mutex of webrtc::CriticalSectionPosix, held once by the sleeper.
#ifndef BASE_CONDITION_VARIABLE_POSIX_H_
#define BASE_CONDITION_VARIABLE_POSIX_H_

#include <condition_variable>

#include "base/condition_variable_wrapper.h"

namespace webrtc {

class ConditionVariablePosix : public ConditionVariableWrapper {
public:
  bool SleepCS(CriticalSectionWrapper &lock, unsigned long max_time_ms) override;
  void SleepCS(CriticalSectionWrapper &lock) override;
  void Wake() override;
  void WakeAll() override;

private:
  std::condition_variable_any condition_;
};

} // namespace webrtc

#endif // BASE_CONDITION_VARIABLE_POSIX_H_
