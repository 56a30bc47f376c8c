// The MD5 message digest (RFC 1321) over a context fed in pieces, and the lower-case
// hexadecimal digest of a text. A context belongs to one thread at a time.
#ifndef BASE_MD5_H_
#define BASE_MD5_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace talk_base {

constexpr size_t kMD5DigestLength = 16;

struct MD5Context {
  uint32_t state[4];
  uint32_t bit_count[2]; // low half first
  uint8_t block[64];
};

void MD5Init(MD5Context *context);
void MD5Update(MD5Context *context, const void *data, uint32_t length);
// Writes the digest, then overwrites the whole context with zeros.
void MD5Final(uint8_t digest[kMD5DigestLength], MD5Context *context);

// The digest of the text's bytes as 32 lower-case hexadecimal digits.
std::string MD5Hex(const std::string &text);

} // namespace talk_base

#endif // BASE_MD5_H_
