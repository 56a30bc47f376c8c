// The reference count of one of the video engine's sub-interfaces; any thread.
#ifndef VIDEO_ENGINE_VIE_REF_COUNT_H_
#define VIDEO_ENGINE_VIE_REF_COUNT_H_

#include <cstdint>
#include <memory>

#include "base/critical_section_wrapper.h"

namespace webrtc {

class ViERefCount {
public:
  ViERefCount();
  ViERefCount(const ViERefCount &) = delete;
  ViERefCount &operator=(const ViERefCount &) = delete;

  // Both return the new count.
  int32_t Increment();
  int32_t Decrement();
  int32_t GetCount() const;
  void Reset();

private:
  std::unique_ptr<CriticalSectionWrapper> lock_;
  int32_t count_ = 0;
};

// A sub-interface's Release: the new count, or -1 (and the count back at 0) for a release
// without a reference.
int ReleaseInterface(ViERefCount &count);

} // namespace webrtc

#endif // VIDEO_ENGINE_VIE_REF_COUNT_H_
