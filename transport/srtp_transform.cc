/*
 * Derives the session encryption key, authentication key and salt once in the constructor and
 * loads them into long-lived AES and HMAC contexts. Crypt and Tag then reuse those contexts for
 * every packet, so an object is not for concurrent use.
 */
#include "transport/srtp_transform.h"

#include <cstring>

namespace voip {
namespace {

// Key derivation with a derivation rate of 0: the AES-CM key stream of the master key at
// IV = (master salt XOR label * 2^48) * 2^16.
std::vector<uint8_t> Derive(const SrtpMasterKey &master, uint8_t label, size_t length) {
  mbedtls_aes_context aes;
  mbedtls_aes_init(&aes);
  mbedtls_aes_setkey_enc(&aes, master.key.data(), static_cast<unsigned>(master.key.size() * 8));
  uint8_t counter[16] = {};
  std::memcpy(counter, master.salt.data(), SrtpTransform::kSaltLength);
  // The salt fills bytes 0 to 13, so a factor of 2^48 lands six bytes before its end, in byte 7.
  // Bytes 14 and 15 remain zero as the block counter.
  counter[7] ^= label;
  // Counter mode XORs its key stream into the input, so zeros yield the key stream itself.
  std::vector<uint8_t> out(length, 0);
  uint8_t block[16];
  size_t offset = 0;
  mbedtls_aes_crypt_ctr(&aes, length, &offset, counter, block, out.data(), out.data());
  mbedtls_aes_free(&aes);
  return out;
}

} // namespace

SrtpTransform::SrtpTransform(const SrtpMasterKey &master, bool rtcp) {
  // Both contexts are initialised before any early return, because the destructor frees them even
  // when the key was refused.
  mbedtls_aes_init(&aes_);
  mbedtls_md_init(&hmac_);
  const size_t key_length = master.key.size();
  // These checks must precede Derive, which copies 14 salt bytes, and they keep Tag from reading
  // past its 20-byte digest.
  if ((key_length != 16 && key_length != 24 && key_length != 32) ||
      master.salt.size() != kSaltLength || master.tag_length > kMaxTagLength)
    return;
  // RTP uses labels 0, 1 and 2; RTCP uses 3, 4 and 5.
  const uint8_t label_base = rtcp ? 3 : 0;
  session_key_ = Derive(master, label_base, key_length);
  auth_key_ = Derive(master, label_base + 1, kAuthKeyLength);
  session_salt_ = Derive(master, label_base + 2, kSaltLength);
  tag_length_ = master.tag_length;
  valid_ = mbedtls_aes_setkey_enc(&aes_, session_key_.data(),
                                  static_cast<unsigned>(key_length * 8)) == 0 &&
           mbedtls_md_setup(&hmac_, mbedtls_md_info_from_type(MBEDTLS_MD_SHA1), 1) == 0 &&
           mbedtls_md_hmac_starts(&hmac_, auth_key_.data(), auth_key_.size()) == 0;
}

SrtpTransform::~SrtpTransform() {
  mbedtls_aes_free(&aes_);
  mbedtls_md_free(&hmac_);
}

// Encrypts and decrypts alike, since XOR undoes itself. Call it only when valid() is true: a
// refused key leaves the session salt empty.
void SrtpTransform::Crypt(uint32_t ssrc, uint64_t index, uint8_t *data, size_t length) {
  // IV = (session salt * 2^16) XOR (SSRC * 2^64) XOR (index * 2^16).
  uint8_t counter[16] = {};
  std::memcpy(counter, session_salt_.data(), kSaltLength);
  for (int i = 0; i < 4; ++i)
    counter[4 + i] ^= static_cast<uint8_t>(ssrc >> (24 - 8 * i));
  for (int i = 0; i < 6; ++i)
    counter[8 + i] ^= static_cast<uint8_t>(index >> (40 - 8 * i));
  uint8_t block[16];
  size_t offset = 0;
  mbedtls_aes_crypt_ctr(&aes_, length, &offset, counter, block, data, data);
}

void SrtpTransform::Tag(const uint8_t *data, size_t length, uint32_t trailer, uint8_t *tag) {
  const uint8_t trailer_bytes[4] = {
      static_cast<uint8_t>(trailer >> 24), static_cast<uint8_t>(trailer >> 16),
      static_cast<uint8_t>(trailer >> 8), static_cast<uint8_t>(trailer)};
  uint8_t digest[20];
  // Reset starts a new message under the key already loaded, which saves setting the key for each
  // packet.
  mbedtls_md_hmac_reset(&hmac_);
  mbedtls_md_hmac_update(&hmac_, data, length);
  mbedtls_md_hmac_update(&hmac_, trailer_bytes, sizeof(trailer_bytes));
  mbedtls_md_hmac_finish(&hmac_, digest);
  std::memcpy(tag, digest, tag_length_);
}

} // namespace voip
