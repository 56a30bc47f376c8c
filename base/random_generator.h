// A source of random bytes.
#ifndef BASE_RANDOM_GENERATOR_H_
#define BASE_RANDOM_GENERATOR_H_

#include <cstddef>

namespace talk_base {

class RandomGenerator {
public:
  virtual ~RandomGenerator() = default;
  virtual bool Init(const void *seed, size_t length) = 0;
  virtual bool Generate(void *buffer, size_t length) = 0;
};

} // namespace talk_base

#endif // BASE_RANDOM_GENERATOR_H_
