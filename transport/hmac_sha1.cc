/*
 * Both functions are one-shot mbedTLS calls that share the SHA-1 descriptor and take the caller's
 * 20-byte buffer for the result.
 */
#include "transport/hmac_sha1.h"

#include <mbedtls/md.h>

namespace talk_base {
namespace {

// The descriptor is static data of the library, so there is nothing to free.
const mbedtls_md_info_t *Sha1Info() { return mbedtls_md_info_from_type(MBEDTLS_MD_SHA1); }

} // namespace

void Sha1Digest(const void *data, size_t length, uint8_t digest[kSha1DigestLength]) {
  mbedtls_md(Sha1Info(), static_cast<const unsigned char *>(data), length, digest);
}

void HmacSha1(const void *key, size_t key_length, const void *data, size_t length,
              uint8_t digest[kSha1DigestLength]) {
  mbedtls_md_hmac(Sha1Info(), static_cast<const unsigned char *>(key), key_length,
                  static_cast<const unsigned char *>(data), length, digest);
}

} // namespace talk_base
