#include "platform/sspi/ntlm_session.h"

#include <mbedtls/des.h>
#include <mbedtls/md.h>
#include <mbedtls/md4.h>
#include <mbedtls/md5.h>
#include <sys/random.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>

namespace {

constexpr char kSignature[] = "NTLMSSP"; // with its NUL: 8 bytes
constexpr uint32_t kNegotiateMessage = 1;
constexpr uint32_t kChallengeMessage = 2;
constexpr uint32_t kAuthenticateMessage = 3;
constexpr uint32_t kFlagUnicode = 0x00000001;
constexpr uint32_t kFlagRequestTarget = 0x00000004;
constexpr uint32_t kFlagNtlm = 0x00000200;
constexpr uint32_t kFlagAlwaysSign = 0x00008000;
constexpr uint32_t kFlagExtendedSessionSecurity = 0x00080000;
constexpr uint32_t kFlag128 = 0x20000000;
constexpr uint32_t kFlag56 = 0x80000000;
constexpr uint32_t kClientFlags = kFlagUnicode | kFlagRequestTarget | kFlagNtlm | kFlagAlwaysSign |
                                  kFlagExtendedSessionSecurity | kFlag128 | kFlag56;
constexpr size_t kAuthenticateHeader = 64;
// 100-nanosecond steps between 1601-01-01 and 1970-01-01.
constexpr uint64_t kFiletimeEpochOffset = 116444736000000000ULL;

void Wipe(std::string &text) {
  volatile char *bytes = &text[0];
  for (size_t i = 0; i < text.size(); ++i)
    bytes[i] = 0;
  text.clear();
}

void Wipe(NtlmBytes &bytes) {
  volatile uint8_t *data = bytes.data();
  for (size_t i = 0; i < bytes.size(); ++i)
    data[i] = 0;
  bytes.clear();
}

NtlmBytes Utf16Le(const std::string &text) {
  // The credentials are ANSI texts; bytes above 0x7F are taken as Latin-1.
  NtlmBytes result;
  result.reserve(text.size() * 2);
  for (unsigned char c : text) {
    result.push_back(c);
    result.push_back(0);
  }
  return result;
}

NtlmBytes HmacMd5(const NtlmBytes &key, const NtlmBytes &data) {
  NtlmBytes digest(16);
  mbedtls_md_hmac(mbedtls_md_info_from_type(MBEDTLS_MD_MD5), key.data(), key.size(), data.data(),
                  data.size(), digest.data());
  return digest;
}

// A 56-bit key spread over the 7 high bits of 8 bytes, with odd parity.
void DesKey(const uint8_t *seven, uint8_t key[8]) {
  key[0] = seven[0];
  for (int i = 1; i < 7; ++i)
    key[i] = static_cast<uint8_t>((seven[i - 1] << (8 - i)) | (seven[i] >> i));
  key[7] = static_cast<uint8_t>(seven[6] << 1);
  mbedtls_des_key_set_parity(key);
}

void PutU16(NtlmBytes &out, size_t offset, uint16_t value) {
  out[offset] = static_cast<uint8_t>(value);
  out[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void PutU32(NtlmBytes &out, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

void Append(NtlmBytes &out, const uint8_t *data, size_t length) {
  out.insert(out.end(), data, data + length);
}

// Bounds-checked little-endian reader over the challenge message.
class Reader {
public:
  Reader(const uint8_t *data, size_t length) : data_(data), length_(length) {}
  bool U16(size_t offset, uint16_t *value) const {
    if (offset + 2 > length_)
      return false;
    *value = static_cast<uint16_t>(data_[offset] | (data_[offset + 1] << 8));
    return true;
  }
  bool U32(size_t offset, uint32_t *value) const {
    if (offset + 4 > length_)
      return false;
    *value = 0;
    for (int i = 3; i >= 0; --i)
      *value = (*value << 8) | data_[offset + i];
    return true;
  }
  bool Bytes(size_t offset, size_t count, NtlmBytes *out) const {
    if (offset > length_ || count > length_ - offset)
      return false;
    out->assign(data_ + offset, data_ + offset + count);
    return true;
  }
  // A (length, maximum length, offset) field pointing into the message.
  bool Field(size_t offset, NtlmBytes *out) const {
    uint16_t length;
    uint32_t start;
    return U16(offset, &length) && U32(offset + 4, &start) && Bytes(start, length, out);
  }

private:
  const uint8_t *data_;
  size_t length_;
};

} // namespace

NtlmSession::NtlmSession(const std::string &user, const std::string &domain,
                         const std::string &password)
    : user_(user), domain_(domain), password_(password), timestamp_(0) {
  memset(client_challenge_, 0, sizeof(client_challenge_));
}

NtlmSession::~NtlmSession() { Wipe(password_); }

void NtlmSession::set_client_challenge(const uint8_t challenge[8]) {
  memcpy(client_challenge_, challenge, sizeof(client_challenge_));
  fixed_inputs_ = true;
}

NtlmBytes NtlmSession::NegotiateMessage() const {
  NtlmBytes message(32, 0);
  memcpy(message.data(), kSignature, 8);
  PutU32(message, 8, kNegotiateMessage);
  PutU32(message, 12, kClientFlags);
  // Domain and workstation fields stay empty, pointing at the end of the message.
  PutU32(message, 20, 32);
  PutU32(message, 28, 32);
  return message;
}

bool NtlmSession::AuthenticateMessage(const uint8_t *challenge, size_t length, NtlmBytes *message) {
  Reader reader(challenge, length);
  NtlmBytes signature, server_challenge, target_info;
  uint32_t type;
  if (!reader.Bytes(0, 8, &signature) || memcmp(signature.data(), kSignature, 8) != 0 ||
      !reader.U32(8, &type) || type != kChallengeMessage || !reader.Bytes(24, 8, &server_challenge))
    return false;
  uint32_t flags = 0;
  reader.U32(20, &flags);
  // Target information is optional in older servers' challenges.
  if (length >= 48 && !reader.Field(40, &target_info))
    return false;

  if (!fixed_inputs_) {
    if (getrandom(client_challenge_, sizeof(client_challenge_), 0) !=
        static_cast<ssize_t>(sizeof(client_challenge_)))
      return false;
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    timestamp_ = kFiletimeEpochOffset +
                 std::chrono::duration_cast<std::chrono::microseconds>(since_epoch).count() * 10;
  }

  NtlmBytes lm, nt;
  if (target_info.empty()) {
    V1Responses(server_challenge.data(), flags, &lm, &nt);
  } else {
    NtlmBytes key = NtOwfV2(password_, user_, domain_);
    lm = LmV2Response(key, server_challenge.data(), client_challenge_);
    nt = NtV2Response(key, server_challenge.data(), client_challenge_, timestamp_, target_info);
    Wipe(key);
  }

  const NtlmBytes domain = Utf16Le(domain_);
  const NtlmBytes user = Utf16Le(user_);
  const NtlmBytes workstation;
  NtlmBytes out(kAuthenticateHeader, 0);
  memcpy(out.data(), kSignature, 8);
  PutU32(out, 8, kAuthenticateMessage);
  struct Field {
    size_t offset;
    const NtlmBytes *bytes;
  } fields[] = {{12, &lm}, {20, &nt}, {28, &domain}, {36, &user}, {44, &workstation}};
  for (const Field &field : fields) {
    PutU16(out, field.offset, static_cast<uint16_t>(field.bytes->size()));
    PutU16(out, field.offset + 2, static_cast<uint16_t>(field.bytes->size()));
    PutU32(out, field.offset + 4, static_cast<uint32_t>(out.size()));
    Append(out, field.bytes->data(), field.bytes->size());
  }
  PutU32(out, 56, static_cast<uint32_t>(out.size())); // no session key exchange
  PutU32(out, 60, (kClientFlags & flags) | kFlagNtlm | kFlagUnicode);
  *message = std::move(out);
  return true;
}

NtlmBytes NtlmSession::NtOwfV1(const std::string &password) {
  NtlmBytes unicode = Utf16Le(password);
  NtlmBytes digest(16);
  mbedtls_md4_ret(unicode.data(), unicode.size(), digest.data());
  Wipe(unicode);
  return digest;
}

NtlmBytes NtlmSession::NtV1Response(const NtlmBytes &hash, const uint8_t challenge[8]) {
  // The hash, padded to 21 bytes, gives three DES keys.
  uint8_t padded[21] = {};
  memcpy(padded, hash.data(), std::min<size_t>(hash.size(), 16));
  NtlmBytes response(24);
  mbedtls_des_context des;
  mbedtls_des_init(&des);
  for (int i = 0; i < 3; ++i) {
    uint8_t key[8];
    DesKey(padded + 7 * i, key);
    mbedtls_des_setkey_enc(&des, key);
    mbedtls_des_crypt_ecb(&des, challenge, response.data() + 8 * i);
  }
  mbedtls_des_free(&des);
  volatile uint8_t *wiped = padded;
  for (size_t i = 0; i < sizeof(padded); ++i)
    wiped[i] = 0;
  return response;
}

NtlmBytes NtlmSession::SessionChallenge(const uint8_t server_challenge[8],
                                        const uint8_t client_challenge[8]) {
  uint8_t both[16];
  memcpy(both, server_challenge, 8);
  memcpy(both + 8, client_challenge, 8);
  uint8_t digest[16];
  mbedtls_md5_ret(both, sizeof(both), digest);
  return NtlmBytes(digest, digest + 8);
}

void NtlmSession::V1Responses(const uint8_t server_challenge[8], uint32_t flags, NtlmBytes *lm,
                              NtlmBytes *nt) const {
  NtlmBytes hash = NtOwfV1(password_);
  if (flags & kFlagExtendedSessionSecurity) {
    *nt = NtV1Response(hash, SessionChallenge(server_challenge, client_challenge_).data());
    lm->assign(client_challenge_, client_challenge_ + 8);
    lm->resize(24, 0);
  } else {
    *nt = NtV1Response(hash, server_challenge);
    // The NT response again rather than one from the LM hash, which is far weaker.
    *lm = *nt;
  }
  Wipe(hash);
}

NtlmBytes NtlmSession::NtOwfV2(const std::string &password, const std::string &user,
                               const std::string &domain) {
  std::string upper = user;
  for (char &c : upper)
    c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  NtlmBytes hash = NtOwfV1(password);
  const NtlmBytes key = HmacMd5(hash, Utf16Le(upper + domain));
  Wipe(hash);
  return key;
}

NtlmBytes NtlmSession::LmV2Response(const NtlmBytes &key, const uint8_t server_challenge[8],
                                    const uint8_t client_challenge[8]) {
  NtlmBytes data(server_challenge, server_challenge + 8);
  Append(data, client_challenge, 8);
  NtlmBytes response = HmacMd5(key, data);
  Append(response, client_challenge, 8);
  return response;
}

NtlmBytes NtlmSession::NtV2Response(const NtlmBytes &key, const uint8_t server_challenge[8],
                                    const uint8_t client_challenge[8], uint64_t timestamp,
                                    const NtlmBytes &target_info) {
  NtlmBytes blob = {1, 1, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 8; ++i)
    blob.push_back(static_cast<uint8_t>(timestamp >> (8 * i)));
  Append(blob, client_challenge, 8);
  blob.insert(blob.end(), 4, 0);
  Append(blob, target_info.data(), target_info.size());
  blob.insert(blob.end(), 4, 0);

  NtlmBytes data(server_challenge, server_challenge + 8);
  Append(data, blob.data(), blob.size());
  NtlmBytes response = HmacMd5(key, data);
  Append(response, blob.data(), blob.size());
  return response;
}
