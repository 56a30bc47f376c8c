// Cryptographically strong random bytes from the kernel (getrandom). Any thread.
#ifndef BASE_SECURE_RANDOM_GENERATOR_H_
#define BASE_SECURE_RANDOM_GENERATOR_H_

#include "base/random_generator.h"

namespace talk_base {

class SecureRandomGenerator : public RandomGenerator {
public:
  // The kernel seeds itself: the seed is ignored.
  bool Init(const void *seed, size_t length) override;
  // Blocks only while the kernel's pool is not yet initialised after boot.
  bool Generate(void *buffer, size_t length) override;
};

} // namespace talk_base

#endif // BASE_SECURE_RANDOM_GENERATOR_H_
