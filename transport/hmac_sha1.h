// SHA-1 (FIPS 180) and HMAC-SHA1 (RFC 2104) over one-shot contexts that are wiped after use; for
// STUN message integrity. Any thread.
#ifndef TRANSPORT_HMAC_SHA1_H_
#define TRANSPORT_HMAC_SHA1_H_

#include <cstddef>
#include <cstdint>

namespace talk_base {

constexpr size_t kSha1DigestLength = 20;

void Sha1Digest(const void *data, size_t length, uint8_t digest[kSha1DigestLength]);
void HmacSha1(const void *key, size_t key_length, const void *data, size_t length,
              uint8_t digest[kSha1DigestLength]);

} // namespace talk_base

#endif // TRANSPORT_HMAC_SHA1_H_
