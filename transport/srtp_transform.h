// The SRTP cipher and authentication of one stream and direction (RFC 3711): AES counter mode
// and HMAC-SHA1 under session keys derived from a master key. Owned by one crypto context, so
// used on that context's thread.
#ifndef TRANSPORT_SRTP_TRANSFORM_H_
#define TRANSPORT_SRTP_TRANSFORM_H_

#include <mbedtls/aes.h>
#include <mbedtls/md.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace voip {

// A master key and salt as a key agreement hands them over, and the tag length to use.
struct SrtpMasterKey {
  std::vector<uint8_t> key;  // 16, 24 or 32 bytes.
  std::vector<uint8_t> salt; // 14 bytes.
  size_t tag_length = 10;    // Bytes of HMAC-SHA1 kept, 0 to 20.
};

class SrtpTransform {
public:
  static constexpr size_t kSaltLength = 14;
  static constexpr size_t kAuthKeyLength = 20;
  static constexpr size_t kMaxTagLength = 20;

  // `rtcp` selects the SRTCP key labels. Valid only when the master key sizes are; see valid().
  SrtpTransform(const SrtpMasterKey &master, bool rtcp);
  SrtpTransform(const SrtpTransform &) = delete;
  SrtpTransform &operator=(const SrtpTransform &) = delete;
  ~SrtpTransform();

  bool valid() const { return valid_; }
  size_t tag_length() const { return tag_length_; }

  // XORs `data` with the key stream of the packet with `ssrc` and `index` (48 bits for RTP,
  // 31 bits for RTCP).
  void Crypt(uint32_t ssrc, uint64_t index, uint8_t *data, size_t length);
  // The first tag_length() bytes of HMAC-SHA1 over `data` followed by the 4-byte `trailer`.
  void Tag(const uint8_t *data, size_t length, uint32_t trailer, uint8_t *tag);

  // Session keys, exposed for the key derivation checks.
  const std::vector<uint8_t> &session_key() const { return session_key_; }
  const std::vector<uint8_t> &session_salt() const { return session_salt_; }
  const std::vector<uint8_t> &auth_key() const { return auth_key_; }

private:
  bool valid_ = false;
  size_t tag_length_ = 0;
  std::vector<uint8_t> session_key_;
  std::vector<uint8_t> session_salt_;
  std::vector<uint8_t> auth_key_;
  mbedtls_aes_context aes_;
  mbedtls_md_context_t hmac_;
};

} // namespace voip

#endif // TRANSPORT_SRTP_TRANSFORM_H_
