#include "base/critical_section_posix.h"

namespace webrtc {

CriticalSectionWrapper *CriticalSectionWrapper::CreateCriticalSection() {
  return new CriticalSectionPosix();
}

void CriticalSectionPosix::Enter() { mutex_.lock(); }

int CriticalSectionPosix::TryEnter() { return mutex_.try_lock() ? 0 : 1; }

void CriticalSectionPosix::Leave() { mutex_.unlock(); }

} // namespace webrtc
