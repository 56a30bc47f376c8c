// A temporary buffer for a password: zeroed before its memory is freed. One thread.
#ifndef BASE_SECRET_BUFFER_H_
#define BASE_SECRET_BUFFER_H_

#include <cstddef>
#include <string>
#include <vector>

#include "base/crypt_string.h"

namespace talk_base {

class SecretBuffer {
public:
  SecretBuffer() = default;
  // The password's text (without a terminating zero in `size()`).
  explicit SecretBuffer(const CryptString &password) : bytes_(password.GetLength() + 1) {
    password.CopyTo(bytes_.data(), true);
    bytes_.pop_back();
  }
  SecretBuffer(const SecretBuffer &) = delete;
  SecretBuffer &operator=(const SecretBuffer &) = delete;
  ~SecretBuffer() { Wipe(); }

  void Append(const char *data, size_t length) {
    if (bytes_.size() + length > bytes_.capacity()) {
      // Move into a larger block by hand so that the old one is wiped, not just released.
      std::vector<char> larger;
      larger.reserve((bytes_.size() + length) * 2);
      larger.insert(larger.end(), bytes_.begin(), bytes_.end());
      Wipe();
      bytes_.swap(larger);
    }
    bytes_.insert(bytes_.end(), data, data + length);
  }
  void Append(const std::string &text) { Append(text.data(), text.size()); }

  char *data() { return bytes_.data(); }
  const char *data() const { return bytes_.data(); }
  size_t size() const { return bytes_.size(); }

private:
  void Wipe() {
    volatile char *bytes = bytes_.data();
    for (size_t i = 0; i < bytes_.capacity(); ++i)
      bytes[i] = 0;
    bytes_.clear();
  }

  std::vector<char> bytes_;
};

} // namespace talk_base

#endif // BASE_SECRET_BUFFER_H_
