// Holds one reference to a reference-counted object: AddRef when it takes a pointer, Release
// when it lets it go. A holder itself belongs to one thread; the object may be shared.
#ifndef BASE_SCOPED_REFPTR_H_
#define BASE_SCOPED_REFPTR_H_

#include <utility>

namespace talk_base {

template <class T> class scoped_refptr {
public:
  scoped_refptr() = default;
  scoped_refptr(T *pointer) : pointer_(pointer) { // NOLINT: implicit, as with a raw pointer
    if (pointer_)
      pointer_->AddRef();
  }
  scoped_refptr(const scoped_refptr &other) : scoped_refptr(other.pointer_) {}
  template <class U> scoped_refptr(const scoped_refptr<U> &other) : scoped_refptr(other.get()) {}
  scoped_refptr(scoped_refptr &&other) noexcept : pointer_(other.pointer_) {
    other.pointer_ = nullptr;
  }
  ~scoped_refptr() {
    if (pointer_)
      pointer_->Release();
  }

  scoped_refptr &operator=(T *pointer) {
    // AddRef first: assigning an object that only this holder keeps alive must not free it.
    if (pointer)
      pointer->AddRef();
    T *old = pointer_;
    pointer_ = pointer;
    if (old)
      old->Release();
    return *this;
  }
  scoped_refptr &operator=(const scoped_refptr &other) { return *this = other.pointer_; }
  scoped_refptr &operator=(scoped_refptr &&other) noexcept {
    scoped_refptr(std::move(other)).swap(*this);
    return *this;
  }

  T *get() const { return pointer_; }
  operator T *() const { return pointer_; }
  T *operator->() const { return pointer_; }
  T &operator*() const { return *pointer_; }

  // Hands the reference to the caller, who must Release it.
  T *release() {
    T *pointer = pointer_;
    pointer_ = nullptr;
    return pointer;
  }
  void swap(scoped_refptr &other) noexcept { std::swap(pointer_, other.pointer_); }

private:
  T *pointer_ = nullptr;
};

} // namespace talk_base

#endif // BASE_SCOPED_REFPTR_H_
