#include "base/voe_ref_count.h"

namespace webrtc {
namespace voe {

RefCount::RefCount() : lock_(CriticalSectionWrapper::CreateCriticalSection()) {}

RefCount::~RefCount() = default;

int32_t RefCount::Increment() {
  CriticalSectionScoped guard(lock_.get());
  return ++count_;
}

int32_t RefCount::Decrement() {
  CriticalSectionScoped guard(lock_.get());
  return --count_;
}

int32_t RefCount::GetCount() const {
  CriticalSectionScoped guard(lock_.get());
  return count_;
}

void RefCount::Reset() {
  CriticalSectionScoped guard(lock_.get());
  count_ = 0;
}

} // namespace voe
} // namespace webrtc
