#include "base/secure_random_generator.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>

namespace talk_base {

bool SecureRandomGenerator::Init(const void *, size_t) { return true; }

bool SecureRandomGenerator::Generate(void *buffer, size_t length) {
  auto *out = static_cast<uint8_t *>(buffer);
  // getrandom may return fewer bytes than asked for large requests or when interrupted.
  while (length > 0) {
    const ssize_t got = getrandom(out, length, 0);
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    out += got;
    length -= static_cast<size_t>(got);
  }
  return true;
}

} // namespace talk_base
