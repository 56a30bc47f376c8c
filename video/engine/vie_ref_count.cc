#include "video/engine/vie_ref_count.h"

namespace webrtc {

ViERefCount::ViERefCount() : lock_(CriticalSectionWrapper::CreateCriticalSection()) {}

int32_t ViERefCount::Increment() {
  CriticalSectionScoped guard(lock_.get());
  return ++count_;
}

int32_t ViERefCount::Decrement() {
  CriticalSectionScoped guard(lock_.get());
  return --count_;
}

int32_t ViERefCount::GetCount() const {
  CriticalSectionScoped guard(lock_.get());
  return count_;
}

void ViERefCount::Reset() {
  CriticalSectionScoped guard(lock_.get());
  count_ = 0;
}

int ReleaseInterface(ViERefCount &count) {
  if (count.Decrement() < 0) {
    // A stray release must not let the engine go while a holder still has the interface.
    count.Reset();
    return -1;
  }
  return count.GetCount();
}

} // namespace webrtc
