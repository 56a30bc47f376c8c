// Reference counting for objects shared between owners, possibly on several threads: the count
// changes only atomically and the object dies with the Release that brings it to 0.
#ifndef BASE_REF_COUNT_H_
#define BASE_REF_COUNT_H_

#include <atomic>
#include <cstdint>
#include <utility>

namespace talk_base {

class RefCountInterface {
public:
  // Each returns the count after the change.
  virtual int AddRef() = 0;
  virtual int Release() = 0;

protected:
  // Only Release deletes.
  virtual ~RefCountInterface() = default;
};

// T with a count that starts at 0: the first owner (usually a scoped_refptr) takes it to 1.
template <class T> class RefCountedObject : public T {
public:
  template <class... Args>
  explicit RefCountedObject(Args &&...args) : T(std::forward<Args>(args)...) {}

  int AddRef() override { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }

  int Release() override {
    // Acquire-release: whatever other owners wrote is visible to the thread that deletes.
    const int count = count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0)
      delete this;
    return count;
  }

protected:
  ~RefCountedObject() override = default;

private:
  std::atomic<int32_t> count_{0};
};

} // namespace talk_base

#endif // BASE_REF_COUNT_H_
