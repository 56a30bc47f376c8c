// The Linux lock behind webrtc::CriticalSectionWrapper: one recursive mutex.
#ifndef BASE_CRITICAL_SECTION_POSIX_H_
#define BASE_CRITICAL_SECTION_POSIX_H_

#include <mutex>

#include "base/critical_section_wrapper.h"

namespace webrtc {

class CriticalSectionPosix : public CriticalSectionWrapper {
public:
  void Enter() override;
  int TryEnter() override;
  void Leave() override;

  // For the condition variable, which sleeps on this mutex.
  std::recursive_mutex &native() { return mutex_; }

private:
  std::recursive_mutex mutex_;
};

} // namespace webrtc

#endif // BASE_CRITICAL_SECTION_POSIX_H_
