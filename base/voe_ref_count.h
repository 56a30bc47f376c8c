// The reference count that every voice-engine sub-interface carries; each has its own count and
// lock. Any thread.
#ifndef BASE_VOE_REF_COUNT_H_
#define BASE_VOE_REF_COUNT_H_

#include <cstdint>
#include <memory>

#include "base/critical_section_wrapper.h"

namespace webrtc {
namespace voe {

class RefCount {
public:
  RefCount();
  virtual ~RefCount();
  RefCount(const RefCount &) = delete;
  RefCount &operator=(const RefCount &) = delete;

  // Each returns the new count.
  int32_t Increment();
  int32_t Decrement();
  int32_t GetCount() const;
  void Reset();

private:
  const std::unique_ptr<CriticalSectionWrapper> lock_;
  int32_t count_ = 0;
};

} // namespace voe
} // namespace webrtc

#endif // BASE_VOE_REF_COUNT_H_
