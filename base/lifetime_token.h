// Lets code that emits a signal find out whether a slot destroyed the emitting object. The
// owner holds the token; the emitter copies `Watch()` before emitting and tests it afterwards.
// Owner's thread only.
#ifndef BASE_LIFETIME_TOKEN_H_
#define BASE_LIFETIME_TOKEN_H_

#include <memory>

namespace talk_base {

class LifetimeToken {
public:
  LifetimeToken() : alive_(std::make_shared<bool>(true)) {}
  ~LifetimeToken() { *alive_ = false; }
  LifetimeToken(const LifetimeToken &) = delete;
  LifetimeToken &operator=(const LifetimeToken &) = delete;

  // True for as long as the owner lives.
  std::shared_ptr<const bool> Watch() const { return alive_; }

private:
  std::shared_ptr<bool> alive_;
};

} // namespace talk_base

#endif // BASE_LIFETIME_TOKEN_H_
